// SPDX-License-Identifier: GPL-3.0-or-later
// FIT workouts: every file we write is read back by the FIT SDK's decoder and by our own
// session reader, step by step.
#include "sessions/PlanCheck.h"
#include "sessions/Session.h"
#include "sessions/Workout.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace sessions;

// Registering both types lets the data-driven slots carry them in QTest columns and read them back
// with QFETCH.
Q_DECLARE_METATYPE(zones::TZoneBounds)
Q_DECLARE_METATYPE(sessions::TPlan)

namespace {

// Session sink that keeps only the workout steps and counts samples, dropping timer and sport
// events; a workout file has no records, so Check expects the count to stay zero.
struct TNothing : TSessionSink {
    int Samples = 0;
    std::vector<TFitStep> Steps;
    // Each call replaces the kept steps, so only the last batch the reader delivers counts.
    void WorkoutSteps(const std::vector<TFitStep>& steps) override { Steps = steps; }
    void Sample(const TSample&) override { ++Samples; }
    void Timer(std::int64_t, bool) override {}
    void Sport(int) override {}
};

} // namespace

class TestWorkouts : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;

    // Writes the bytes to one fixed file in the temporary directory, runs fit_tool.mjs under node
    // with "decode" and parses its standard output as a JSON object. A failed write returns an
    // empty object. Output that is not a JSON object also gives an empty object. Either way
    // Check's integrity test then fails instead of comparing stale data.
    QJsonObject SdkDecode(const QByteArray& bytes) {
        const QString path = FDir.filePath(QStringLiteral("workout.fit"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return {};
        // Closing flushes the bytes to disk before the node process opens the path.
        f.close();
        QProcess p;
        p.start(QStringLiteral("node"),
                {QStringLiteral(FIT_NODE_DIR "/fit_tool.mjs"), QStringLiteral("decode"), path});
        // Allows up to 120000 ms (two minutes) for the decoder to finish.
        p.waitForFinished(120000);
        return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    }

    // Writes the workout, decodes it with the SDK and compares every step; per-cent targets
    // also come back from our own plan reader as the beats they were, give or take the
    // rounding to whole per cent.
    void Check(const TWorkout& w, TTargetForm form = TTargetForm::Bpm, int hfmax = 0) {
        const QByteArray bytes = EncodeWorkoutFit(w, 1094000000u, form, hfmax);
        const QJsonObject sdk = SdkDecode(bytes);
        // The SDK must find the file intact, report no decode errors and name the expected file
        // type.
        QVERIFY(sdk["integrity"].toBool());
        QCOMPARE(sdk["errors"].toArray().size(), 0);
        QCOMPARE(sdk["fileType"].toInt(), 5);
        const QJsonObject workout = sdk["workout"].toObject();
        QCOMPARE(workout["name"].toString(), QString::fromStdString(w.Name));
        QCOMPARE(workout["sport"].toInt(), 1);
        QCOMPARE(workout["steps"].toInt(), int(w.Steps.size()));
        const QJsonArray steps = sdk["steps"].toArray();
        QCOMPARE(steps.size(), qsizetype(w.Steps.size()));
        // Each SDK step must match the planned step at the same index, in name and, below, in
        // duration and target.
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QJsonObject got = steps[i].toObject();
            const TWorkoutStep& meant = w.Steps[std::size_t(i)];
            QCOMPARE(got["index"].toInt(), int(i));
            QCOMPARE(got["name"].toString(), QString::fromStdString(meant.Name));
            // A repeat step holds the index it jumps back to in durationValue and the count in
            // targetValue. The index must point to an earlier step, so the loop can never refer
            // forward.
            if (meant.Repeat) {
                QCOMPARE(got["durationType"].toInt(), 6);
                QCOMPARE(got["durationValue"].toInt(), meant.RepeatFrom);
                QCOMPARE(got["targetValue"].toInt(), meant.RepeatCount);
                QVERIFY(meant.RepeatFrom < i);
                continue;
            }
            QCOMPARE(got["durationType"].toInt(), 0);
            // Durations are compared in milliseconds: a 4-minute interval of 240 s must decode as
            // 240000.
            QCOMPARE(got["durationValue"].toDouble(), meant.Seconds * 1000.0);
            QCOMPARE(got["targetType"].toInt(), 1);
            QCOMPARE(got["targetValue"].toInt(), 0);
            if (form == TTargetForm::Bpm) {
                // Beat targets come back offset by 100, so a low bound of 159 reads as 259.
                QCOMPARE(got["low"].toInt(), meant.LowBpm + 100);
                QCOMPARE(got["high"].toInt(), meant.HighBpm + 100);
            } else {
                // Per-cent targets must be whole per cent in 1...100 with low ≤ high. Converted
                // back to beats, each may be off by half a per cent of the maximum. With hfmax 185
                // that is 0.925 beats, and the low bound gets a further half beat.
                const int low = got["low"].toInt(), high = got["high"].toInt();
                QVERIFY(low >= 1 && high <= 100 && low <= high);
                QVERIFY(std::abs(low * hfmax / 100.0 - meant.LowBpm) <= hfmax / 200.0 + 0.5);
                QVERIFY(std::abs(high * hfmax / 100.0 - meant.HighBpm) <= hfmax / 200.0);
            }
            QCOMPARE(got["intensity"].toInt(), int(meant.Intensity));
            // Every timed step's bounds must lie within LowestTargetBpm...HighestTargetBpm and be
            // ordered.
            QVERIFY(meant.LowBpm >= LowestTargetBpm && meant.LowBpm <= meant.HighBpm &&
                    meant.HighBpm <= HighestTargetBpm);
        }
        // Our own reader reads the same file: a FIT file without records, and its steps.
        TNothing sink;
        // The same bytes go through the session reader under the name "workout.fit", feeding the
        // sink's step list.
        ReadSessionBytes(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                         "workout.fit", sink);
        QCOMPARE(sink.Samples, 0);
        // The plan is expanded with the maximum Check was given, or with 190 when it got none (the
        // beat form).
        const TPlanRun run = ExpandPlan(sink.Steps, hfmax > 0 ? hfmax : 190);
        QCOMPARE(run.Steps.size(), w.Steps.size());
        for (std::size_t i = 0; i < w.Steps.size(); ++i) {
            if (w.Steps[i].Repeat)
                continue;
            // Beat targets must come back exact. Per-cent targets may be off by hfmax/200 rounded
            // up: 185 gives (185 + 199) / 200 = 1 beat, and 203 gives 2.
            const int slack = form == TTargetForm::Bpm ? 0 : (hfmax + 199) / 200;
            QVERIFY(std::abs(run.Steps[i].Low - w.Steps[i].LowBpm) <= slack);
            QVERIFY(std::abs(run.Steps[i].High - w.Steps[i].HighBpm) <= slack);
        }
        // Expected run length: all steps, minus one for the repeat step once there are more than
        // three. Intervals add two steps (interval and rest) per extra repetition, counted from
        // Steps[3]. Five steps repeated 5 times give 5 − 1 + 2 × 4 = 12.
        QCOMPARE(int(run.Order.size()),
                 int(w.Steps.size()) - (w.Steps.size() > 3 ? 1 : 0) +
                     (w.Plan == TPlan::Intervals ? 2 * (w.Steps[3].RepeatCount - 1) : 0));
    }

private slots:
    // Every SdkDecode call writes into this directory, so it must exist before any test runs.
    void initTestCase() { QVERIFY(FDir.isValid()); }

    // Each row gives the expected step count and the total minutes. The non-interval rows add 15
    // minutes to the main part, so 40 gives 55.
    void Plans_AreWhatTheSdkReads_data() {
        QTest::addColumn<TPlan>("plan");
        QTest::addColumn<zones::TZoneBounds>("zones");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("totalMinutes");
        const zones::TZoneBounds z = zones::ComputeZones(185, 3, 0, 0);
        QTest::newRow("GA 1, 40 min") << TPlan::Ga1 << z << 40 << 3 << 55;
        QTest::newRow("GA 1, four hours") << TPlan::Ga1 << z << 240 << 3 << 255;
        QTest::newRow("GA 1-2, 30 min") << TPlan::Ga12 << z << 30 << 3 << 45;
        QTest::newRow("intervals 5 x 4 min") << TPlan::Intervals << z << 4 << 5 << 45;
        // Hand-made bounds where each zone's high equals the next zone's low, so neighbouring
        // targets share a beat value.
        QTest::newRow("touching zones")
            << TPlan::Intervals << zones::TZoneBounds{120, 130, 130, 140, 140, 150} << 3 << 5 << 40;
        // Level 6 and gender 1 with a maximum of 260 push the zones to their highest in this
        // table.
        QTest::newRow("huge HFmax")
            << TPlan::Ga12 << zones::ComputeZones(260, 6, 1, 0) << 10 << 3 << 25;
    }
    void Plans_AreWhatTheSdkReads() {
        QFETCH(TPlan, plan);
        QFETCH(zones::TZoneBounds, zones);
        QFETCH(int, minutes);
        QFETCH(int, steps);
        QFETCH(int, totalMinutes);
        const TWorkout w = MakeWorkout(plan, zones, minutes);
        QCOMPARE(int(w.Steps.size()), steps);
        // TotalSeconds is divided by 60 and truncated to whole minutes before the comparison.
        QCOMPARE(int(w.TotalSeconds() / 60), totalMinutes);
        Check(w);
    }

    // What the dialog, the companion and the page write for the steps: numbered as the repeat
    // counts them, warm-up and cool-down with their upper bound only, the whole time first.
    void Texts_NumberedWithUpperBoundsAndTotal() {
        // For 190, level 3, men the zones are 132-142, 146-156 and 159-169. Warm-up and cool-down
        // therefore show "bis 142", the rest shows zone 1 and the interval shows zone 3.
        const zones::TZoneBounds z = zones::ComputeZones(190, 3, 0, 0);
        // Four-minute intervals, five repeats and two-minute rests, as the expected lines below
        // spell out.
        const TWorkout w = MakeWorkout(TPlan::Intervals, z, 4, 5, 2);
        QStringList lines;
        for (std::size_t i = 0; i < w.Steps.size(); ++i)
            lines << QString::fromStdString(NumberedStepText(w, i));
        QCOMPARE(QString::fromStdString(WorkoutHeading(w)),
                 QString::fromUtf8("GA 2 \u2013 Intervalle, 45 min"));
        QCOMPARE(lines, QStringList({QString::fromUtf8("1. Einlaufen: 10 min, bis 142 s/min"),
                                     QString::fromUtf8("2. Intervall GA 2: 4 min, 159-169 s/min"),
                                     QString::fromUtf8("3. Trabpause: 2 min, 132-142 s/min"),
                                     QString::fromUtf8("4. 5 \u00d7 ab Schritt 2 wiederholen"),
                                     QString::fromUtf8("5. Auslaufen: 5 min, bis 142 s/min")}));
    }

    void RandomPlans_RoundTrip() {
        // Seed 22 makes every run check the same twelve plans.
        QRandomGenerator random(22);
        for (int i = 0; i < 12; ++i) {
            const TPlan plan = TPlan(random.bounded(3));
            const TLimits m = MinutesLimits(plan);
            // bounded() excludes its upper end: the maximum is 150...214, the level 0...6 and the
            // gender 0...1.
            const zones::TZoneBounds z = zones::ComputeZones(
                random.bounded(150, 215), random.bounded(7), random.bounded(2), 0);
            const bool intervals = plan == TPlan::Intervals;
            // Main-part minutes span the plan's limits inclusive. Repeats and rest are drawn only
            // for interval plans, and the other plans get nullopt.
            const TWorkout w = MakeWorkout(
                plan, z, random.bounded(m.Min, m.Max + 1),
                intervals ? std::optional(random.bounded(RepeatsLimits.Min, RepeatsLimits.Max + 1))
                          : std::nullopt,
                intervals ? std::optional(random.bounded(RestLimits.Min, RestLimits.Max + 1))
                          : std::nullopt);
            Check(w);
            // A failed QCOMPARE inside Check returns only from Check, so the loop stops here to
            // report the first bad plan.
            if (QTest::currentTestFailed())
                return;
        }
    }

    // Per-cent targets, as bike computers read them: the SDK decodes whole per cent of the
    // maximum, at most 100; a range beyond the maximum cannot be written so.
    void PercentTargets_AreWhatTheSdkReads() {
        const zones::TZoneBounds z = zones::ComputeZones(185, 3, 0, 0);
        // The same interval plan is checked in per-cent form against a maximum of 185.
        Check(MakeWorkout(TPlan::Intervals, z, 4, 5, 2), TTargetForm::Percent, 185);
        Check(MakeWorkout(TPlan::Ga1, zones::ComputeZones(203, 0, 1, 0), 60), TTargetForm::Percent,
              203);
        // 150/190 = 78.9 rounds to 79 and 165/190 = 86.8 rounds to 87. A high of 195 lies above
        // the maximum of 190 and cannot be written. A maximum of 0 leaves no per cent to compute.
        QCOMPARE(PercentRange(150, 165, 190), std::make_pair(79, 87));
        QVERIFY_THROWS_EXCEPTION(EWorkoutError, PercentRange(150, 195, 190));
        QVERIFY_THROWS_EXCEPTION(EWorkoutError, PercentRange(150, 160, 0));
    }

    // Each row pairs refused input with the exact German message the EWorkoutError must carry.
    void SenselessInput_IsRefused_data() {
        QTest::addColumn<TPlan>("plan");
        QTest::addColumn<zones::TZoneBounds>("zones");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("message");
        const zones::TZoneBounds z = zones::ComputeZones(185, 3, 0, 0);
        QTest::newRow("negative HFmax")
            << TPlan::Ga1 << zones::ComputeZones(-100, 3, 0, 0) << 40
            << "Die obere Grenze von Zone 1 (30--92 s/min) ergibt keinen "
               "Pulsbereich, dem eine Uhr folgen kann (30 bis 250 s/min, "
               "von unten nach oben).";
        QTest::newRow("tiny HFmax")
            << TPlan::Ga12 << zones::ComputeZones(40, 3, 0, 0) << 30
            << "Die obere Grenze von Zone 1 (30-27 s/min) ergibt keinen "
               "Pulsbereich, dem eine Uhr folgen kann (30 bis 250 s/min, von unten nach oben).";
        // Zone 3 reaching 255 lies outside the 30...250 range a watch can follow.
        QTest::newRow("zone 3 above 250")
            << TPlan::Intervals << zones::TZoneBounds{200, 220, 225, 240, 245, 255} << 4
            << "Zone 3 (245-255 s/min) ergibt keinen Pulsbereich, dem "
               "eine Uhr folgen kann (30 bis 250 s/min, von unten nach oben).";
        // Nine minutes is below the main part's 10...240 range, and a 21-minute interval above its
        // 1...20 range.
        QTest::newRow("too short")
            << TPlan::Ga1 << z << 9
            << "Die Dauer des Hauptteils in Minuten 9 liegt nicht zwischen 10 und 240.";
        QTest::newRow("interval too long")
            << TPlan::Intervals << z << 21
            << "Die Dauer eines Intervalls in Minuten 21 liegt nicht "
               "zwischen 1 und 20.";
    }
    void SenselessInput_IsRefused() {
        QFETCH(TPlan, plan);
        QFETCH(zones::TZoneBounds, zones);
        QFETCH(int, minutes);
        QFETCH(QString, message);
        // MakeWorkout must throw; reaching QFAIL means it returned a workout.
        try {
            MakeWorkout(plan, zones, minutes);
            QFAIL("made a workout");
        } catch (const EWorkoutError& e) {
            QCOMPARE(e.Message(), message);
        }
    }
};

// The GUI-less main creates a QCoreApplication for the run.
QTEST_GUILESS_MAIN(TestWorkouts)
#include "test_workouts.moc"
