// SPDX-License-Identifier: GPL-3.0-or-later
// The plan against the training, and the athlete's own maximum and resting rate: recordings
// the FIT SDK writes against hand-computed tables, plans as a watch reads them, and heart-rate
// traces with spikes, dropouts and plateaus.
#include "sessions/HeldRates.h"
#include "sessions/PlanCheck.h"
#include "sessions/Workout.h"
#include "sessions/ZoneTime.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using namespace sessions;

namespace {

// The zones every recording in this class is judged against; CheckPlan below is given 190 as its
// maximum heart rate too.
const zones::TZoneBounds kZones = zones::ComputeZones(190, 3, 0, 0);

// A step row as "index.repetition planned/seconds in/below/above avg", or "... fehlt".
QString RowText(const TStepCheck& s) {
    // Index is shown one-based and every duration in whole seconds by integer division, so a
    // PlannedMs of 120999 shows as 120.
    QString t =
        QStringLiteral("%1.%2 %3/").arg(s.Index + 1).arg(s.Repetition).arg(s.PlannedMs / 1000);
    // A missing step shows only its planned seconds, as in "3.3 60/fehlt".
    if (s.Missing)
        return t + QStringLiteral("fehlt");
    // The average is rounded to the nearest beat by std::lround, so 157.5 shows as 158.
    return t + QStringLiteral("%1 %2/%3/%4 %5")
                   .arg(s.Ms / 1000)
                   .arg(s.InMs / 1000)
                   .arg(s.BelowMs / 1000)
                   .arg(s.AboveMs / 1000)
                   .arg(std::lround(s.AverageHeartRate));
}

// A step that lasts a fixed time (DurationValue in ms, 60 s giving 60000) with a range as its
// target; the values are passed through unchanged, and how ExpandPlan reads them is what
// Plan_Expanded checks.
TFitStep TimeStep(int index, int seconds, std::int64_t low, std::int64_t high, int intensity = 0) {
    TFitStep s;
    s.Index = index;
    s.DurationType = 0;
    s.DurationValue = seconds * 1000;
    s.TargetType = 1;
    s.TargetValue = 0;
    s.TargetLow = low;
    s.TargetHigh = high;
    s.Intensity = intensity;
    return s;
}

// A repeat step: DurationValue is the index it goes back to and TargetValue the number of runs in
// all, as the nested-repeats row bears out.
TFitStep RepeatStep(int index, int from, int count) {
    TFitStep s;
    s.Index = index;
    s.DurationType = 6;
    s.DurationValue = from;
    s.TargetValue = count;
    return s;
}

} // namespace

// Lets a vector of steps be a QTest data column in Plan_Expanded_data.
Q_DECLARE_METATYPE(std::vector<sessions::TFitStep>)

class TestPlans : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    // Fixtures live in the temporary directory, which initTestCase fills and which is removed with
    // the test object.
    QString Fixture(const QString& name) const { return FDir.filePath(name); }
    // The file name is encoded with QFile::encodeName for the std::string interfaces, so names
    // outside ASCII reach the file system as Qt would write them.
    std::string Path(const QString& name) const {
        return QFile::encodeName(Fixture(name)).toStdString();
    }

private slots:
    void initTestCase() {
        QVERIFY(FDir.isValid());
        QProcess p;
        p.start(QStringLiteral("node"), {QStringLiteral(FIT_NODE_DIR "/fit_tool.mjs"),
                                         QStringLiteral("plans"), FDir.path()});
        // Waits at most 120 s for the node script; on a timeout or a non-zero exit the whole class
        // stops here, with the script's stderr in the message.
        QVERIFY(p.waitForFinished(120000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        // A plan of three steps, as the program writes it: the recordings did not follow it.
        const TWorkout ga1 = MakeWorkout(TPlan::Ga1, kZones, 40);
        // ga1.fit is written beside the fixtures and serves as "another plan" in the mismatch
        // cases below.
        QFile f(Fixture(QStringLiteral("ga1.fit")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(EncodeWorkoutFit(ga1, 1094000000u));
    }

    // The training of the fixtures, by hand: warm-up 300 s at 130 (range 100-140), intervals
    // of 120 s in 150-165 (158; 40 s at 160 and 80 at 172; 70 s at 155, cut short),
    // recoveries of 60 s in 110-140 (130, 135, 130 or missing), cool-down 20 s at 145 and
    // 100 at 120. In range, each step up to its plan: 300+120+60+40+60+70+(0 or 60)+100 of 960.
    void Plan_AgainstLaps_data() {
        QTest::addColumn<QString>("recording");
        QTest::addColumn<QString>("plan"); // empty: the workout in the recording
        QTest::addColumn<bool>("byIndex");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<int>("tenths");
        QTest::addColumn<int>("outside");
        // The rows both cases share: steps 2 and 3 repeated, the third interval cut short at 70 s.
        // With the last recovery in range, 810 of the 960 planned seconds fall in range, 843.75
        // tenths, compared as 844; without it 750, 781.25, compared as 781.
        const QString common = QStringLiteral(
            "2.1 120/120 120/0/0 158; 3.1 60/60 60/0/0 130; 2.2 120/120 40/0/80 168; "
            "3.2 60/60 60/0/0 135; 2.3 120/70 70/0/0 155; ");
        // The recording names each lap's step, so ByStepIndex is expected true and the skipped
        // recovery appears as "fehlt".
        QTest::newRow("steps named in the laps, the workout in the file")
            << "plan_laps.fit"
            << "" << true
            << "1.1 300/300 300/0/0 130; " + common + "3.3 60/fehlt; 5.1 120/120 100/0/20 124"
            << 781 << 1;
        // Laps carry no step number and are matched by order alone, so ByStepIndex is expected
        // false and all eight laps fit.
        QTest::newRow("laps in order, the workout from its file")
            << "plan_order.fit"
            << "plan.fit" << false
            << "1.1 300/300 300/0/0 130; " + common +
                   "3.3 60/60 60/0/0 130; 5.1 120/120 100/0/20 124"
            << 844 << 0;
    }
    void Plan_AgainstLaps() {
        QFETCH(QString, recording);
        QFETCH(QString, plan);
        QFETCH(bool, byIndex);
        QFETCH(QString, rows);
        QFETCH(int, tenths);
        QFETCH(int, outside);
        // The recording is read with the same zones in both cases; its laps and embedded workout
        // steps come with the result.
        const TZoneTime t = ZoneTimeOfFile(Path(recording), kZones);
        // An empty plan column means the steps stored in the recording itself; otherwise the plan
        // is read from its own file.
        const std::vector<TFitStep> steps =
            plan.isEmpty() ? t.WorkoutSteps : ReadWorkoutSteps(Path(plan));
        const TPlanCheck c = CheckPlan(t, steps, 190);
        QStringList got;
        for (const TStepCheck& s : c.Steps)
            got << RowText(s);
        QCOMPARE(got.join(QStringLiteral("; ")), rows);
        QCOMPARE(c.ByStepIndex, byIndex);
        QCOMPARE(c.ComplianceTenths, tenths);
        QCOMPARE(c.LapsOutside, outside);
        // 300 s warm-up, three intervals of 120 s, three recoveries of 60 s and a 120 s cool-down
        // give the 960000 ms planned in both cases.
        QCOMPARE(c.PlannedMs, 960000);
    }

    void Plan_LapsThatDoNotFit_AreNamed_data() {
        QTest::addColumn<QString>("recording");
        QTest::addColumn<QString>("plan");
        QTest::addColumn<QString>("message");
        // Seven laps against 8 steps: 1 warm-up, three times interval plus recovery, 1 cool-down,
        // with repetitions counted as the message says.
        QTest::newRow("a lap missing without step numbers")
            << "plan_order_missing.fit"
            << "plan.fit"
            << "Die Aufzeichnung hat 7 Runden ohne Angabe ihres Schritts, der Plan 8 Schritte "
               "(Wiederholungen mitgezählt); so lassen sie sich einander nicht sicher zuordnen.";
        // Eight laps without step numbers against ga1's 3 steps cannot be matched by order either.
        QTest::newRow("more laps than steps without step numbers")
            << "plan_order.fit"
            << "ga1.fit"
            << "Die Aufzeichnung hat 8 Runden ohne Angabe ihres Schritts, der Plan 3 Schritte "
               "(Wiederholungen mitgezählt); so lassen sie sich einander nicht sicher zuordnen.";
        // With step numbers in the laps, a lap naming a step the other plan has already passed is
        // named with its lap and step number.
        QTest::newRow("steps named in the laps, another plan")
            << "plan_laps.fit"
            << "ga1.fit"
            << "Runde 5 gehört zu Schritt 2, der im Plan an dieser Stelle nicht mehr folgt; "
               "die Aufzeichnung folgte wohl einem anderen Plan.";
    }
    void Plan_LapsThatDoNotFit_AreNamed() {
        QFETCH(QString, recording);
        QFETCH(QString, plan);
        QFETCH(QString, message);
        const TZoneTime t = ZoneTimeOfFile(Path(recording), kZones);
        try {
            // CheckPlan has to throw; returning at all fails the row with "matched".
            CheckPlan(t, ReadWorkoutSteps(Path(plan)), 190);
            QFAIL("matched");
        } catch (const EPlanError& e) {
            QCOMPARE(e.Message(), message);
        }
    }

    // A default TZoneTime holds no laps, so even a valid step is refused.
    void Plan_WithoutLapsOrSteps_IsRefused() {
        TZoneTime t;
        QVERIFY_THROWS_EXCEPTION(EPlanError, CheckPlan(t, {TimeStep(0, 60, 200, 240)}, 190));
        try {
            // The second argument is the name the message uses, so the message names "lauf.fit"
            // rather than the temporary path.
            ReadWorkoutSteps(Path(QStringLiteral("plan_order.fit")), "lauf.fit");
            QFAIL("read a workout");
        } catch (const EPlanError& e) {
            QCOMPARE(e.Message(), QStringLiteral("Datei \"lauf.fit\" enthält kein Workout."));
        }
    }

    // Steps as a watch runs them: "index:low-high" or "index:target", in order.
    void Plan_Expanded_data() {
        QTest::addColumn<std::vector<TFitStep>>("steps");
        QTest::addColumn<QString>("expected");
        // As the expected text shows, target values of 240 and 260 become 140-160 (beats plus
        // 100), while 75 and 83 become 150-166, per cent of the 200 passed to ExpandPlan (83 % of
        // 200 is 166).
        QTest::newRow("beats plus 100 and per cent of 200")
            << std::vector<TFitStep>{TimeStep(0, 60, 240, 260), TimeStep(1, 60, 75, 83)}
            << "1:140-160 2:150-166";
        // A target range of 0 to 0 with TargetValue 3 is shown as the watch's own zone, as text
        // rather than beats.
        TFitStep zone = TimeStep(0, 60, 0, 0);
        zone.TargetValue = 3;
        TFitStep open = TimeStep(1, 60, 0, 0);
        // Changing TargetType to 2 yields an open step with no range, per the expected "offen".
        open.TargetType = 2;
        QTest::newRow("a zone of the watch and an open step")
            << std::vector<TFitStep>{zone, open} << "1:Pulszone 3 der Uhr 2:offen";
        // Repeat index 3 goes back to step index 1 for 2 runs, so steps 2 and 3 run twice; repeat
        // index 5 goes back to index 1 too, so that whole block, inner repeat included, runs twice
        // in all, 11 steps run.
        QTest::newRow("nested repeats")
            << std::vector<TFitStep>{TimeStep(0, 60, 200, 240), TimeStep(1, 60, 250, 260),
                                     TimeStep(2, 60, 210, 230), RepeatStep(3, 1, 2),
                                     TimeStep(4, 60, 200, 220), RepeatStep(5, 1, 2)}
            << "1:100-140 2:150-160 3:110-130 2:150-160 3:110-130 5:100-120 2:150-160 "
               "3:110-130 2:150-160 3:110-130 5:100-120";
        // Steps listed out of index order come out in index order, and a range given high before
        // low is turned round: 230 and 210 become 110-130.
        QTest::newRow("upside down, in file order")
            << std::vector<TFitStep>{TimeStep(1, 60, 230, 210), TimeStep(0, 60, 200, 240)}
            << "1:100-140 2:110-130";
    }
    void Plan_Expanded() {
        QFETCH(std::vector<TFitStep>, steps);
        QFETCH(QString, expected);
        // Order lists the steps in the order they run, as indexes into Steps, so a repeated step
        // appears in Order once per run.
        const TPlanRun run = ExpandPlan(steps, 200);
        QStringList got;
        for (const std::size_t i : run.Order) {
            const TPlanStep& s = run.Steps[i];
            got << QString::number(s.Index + 1) + ":" +
                       (s.Low == NoHeartRate ? QString::fromStdString(s.Target)
                                             : QStringLiteral("%1-%2").arg(s.Low).arg(s.High));
        }
        QCOMPARE(got.join(u' '), expected);
    }

    void Plan_Senseless_IsRefused() {
        // An empty plan is refused, and so is a repeat that only goes back to itself.
        QVERIFY_THROWS_EXCEPTION(EPlanError, ExpandPlan({}, 190));
        QVERIFY_THROWS_EXCEPTION(EPlanError, ExpandPlan({RepeatStep(0, 0, 3)}, 190));
        // A repeat of 20000 runs is refused as well, not expanded.
        QVERIFY_THROWS_EXCEPTION(
            EPlanError, ExpandPlan({TimeStep(0, 60, 200, 240), RepeatStep(1, 0, 20000)}, 190));
        // Repeats of a repeat that itself runs nothing new: bounded, not hanging.
        QVERIFY_THROWS_EXCEPTION(EPlanError,
                                 ExpandPlan({TimeStep(0, 60, 200, 240), RepeatStep(1, 0, 1),
                                             RepeatStep(2, 1, 2000000000)},
                                            190));
    }

    // Traces "seconds rate [speed]; ...": the maximum held 5 s and the lowest held a minute
    // at rest, each with the second its hold began, "-" when none.
    void HeldRates_Traces_data() {
        // Each case feeds a trace to a fresh THeldRates and compares the two figures it holds at
        // the end.
        QTest::addColumn<QString>("trace");
        QTest::addColumn<QString>("expected");
        // One sample per second from the first second to the last, both included; without a speed
        // the third field stays blank and is later dropped.
        const auto steady = [](int from, int to, int rate, const char* speed = "") {
            QStringList s;
            for (int t = from; t <= to; ++t)
                s << QStringLiteral("%1 %2 %3").arg(t).arg(rate).arg(QLatin1String(speed));
            return s.join(u';');
        };
        // The plateau at 190 runs from 19 to 25 s and so lasts past 5 s; 190 is taken, with the
        // hold starting at 19.
        QTest::newRow("a rise to a plateau of 7 s")
            << steady(0, 9, 140) +
                   ";10 145;11 150;12 155;13 160;14 165;15 170;16 175;17 180;18 185;" +
                   steady(19, 25, 190) + ";26 185;27 180"
            << "max 190 at 19, rest -";
        // 195 holds from 5 to 9 s, only 4 s; at or above 190 the trace stays from 4 to 11 s, so
        // the maximum is 190 from 4.
        QTest::newRow("4 s at the top is too short")
            << "0 170;1 175;2 180;3 185;4 190;5 195;6 195;7 195;8 195;9 190;10 190;11 180;12 170"
            << "max 190 at 4, rest -";
        // 200 for 8 s that falls back to 150 counts as a spike; no figure above 150 is kept.
        QTest::newRow("a spike of 8 s that falls back")
            << steady(0, 9, 150) + ";" + steady(10, 17, 200) + ";" + steady(18, 40, 150)
            << "max 150 at 0, rest -";
        QTest::newRow("a jump that stays is real")
            << steady(0, 9, 150) + ";" + steady(10, 60, 185) << "max 185 at 10, rest -";
        // A rate of 0 or 255 keeps the rate before it, so 170 holds from 0 to 10 s unbroken.
        QTest::newRow("dropouts of 0 and 255 hold the rate before")
            << "0 170;1 170;2 170;3 170;4 0;5 170;6 170;7 255;8 170;9 170;10 160;11 160"
            << "max 170 at 0, rest -";
        // 36 s of zeros breaks the hold: 180 then holds only from 40 to 44 s, 4 s, while at or
        // above 160 the trace stays from 40 to 45 s, so 160 at 40 wins.
        QTest::newRow("a dropout over 30 s breaks the hold")
            << "0 180;1 180;2 180;3 180;" + steady(4, 39, 0) +
                   ";40 180;41 180;42 180;43 180;44 160;" + steady(45, 60, 150)
            << "max 160 at 40, rest -";
        // Each sample holds until the next, 7 s later, so one sample at 175 followed by another
        // holds 14 s.
        QTest::newRow("a sample every 7 s holds until the next")
            << "0 150;7 175;14 175;21 150;28 150"
            << "max 175 at 7, rest -";
        // A speed of 0 marks rest: 52 from 10 to 76 s is over a minute.
        QTest::newRow("a minute standing at 52")
            << steady(0, 9, 60, "0") + ";" + steady(10, 75, 52, "0") + ";76 70 0"
            << "max 60 at 0, rest 52 at 10";
        QTest::newRow("a minute at 52 while moving is no rest")
            << steady(0, 9, 60, "3") + ";" + steady(10, 75, 52, "3") + ";76 70 3"
            << "max 60 at 0, rest -";
        // Three seconds at 20 do not count as a held low: the lowest rate held a minute is 55,
        // from the start.
        QTest::newRow("a drop at rest that comes back")
            << steady(0, 49, 55) + ";50 20;51 20;52 20;" + steady(53, 120, 55)
            << "max 55 at 0, rest 55 at 0";
        // 50 holds from 10 to 69 s, 59 s; the trace stays at or below 58 from 10 s on, which is a
        // minute, so rest is 58 from 10. The missing speed here does not stop rest being found.
        QTest::newRow("59 s is not a minute")
            << steady(0, 9, 80) + ";" + steady(10, 68, 50) + ";" + steady(69, 140, 58)
            << "max 80 at 0, rest 58 at 10";
    }
    void HeldRates_Traces() {
        QFETCH(QString, trace);
        QFETCH(QString, expected);
        THeldRates h;
        for (const QString& sample : trace.split(u';')) {
            // SkipEmptyParts drops the blank speed field that steady leaves, so such a sample has
            // two fields and passes NaN as its speed.
            const QStringList f = sample.split(u' ', Qt::SkipEmptyParts);
            QVERIFY(f.size() >= 2);
            // Seconds become ms through a double, so fractions such as "0.5" would survive.
            h.Sample(qint64(f[0].toDouble() * 1000), f[1].toInt(),
                     f.size() > 2 ? f[2].toDouble() : std::nan(""));
        }
        const auto part = [](int rate, qint64 at) {
            // A rate below zero shows as "-", the form the expected strings use for no figure; the
            // time is shown in whole seconds.
            return rate < 0 ? QStringLiteral("-")
                            : QStringLiteral("%1 at %2").arg(rate).arg(at / 1000);
        };
        QCOMPARE(QStringLiteral("max ") + part(h.Max(), h.MaxAtMs()) + ", rest " +
                     part(h.Rest(), h.RestAtMs()),
                 expected);
    }
};

// A main that runs the class without a GUI application.
QTEST_GUILESS_MAIN(TestPlans)
#include "test_plans.moc"
