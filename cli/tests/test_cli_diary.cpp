// SPDX-License-Identifier: GPL-3.0-or-later
// The companion's training diary: what --sessions lists for a stored session is what
// --session says about its original file, imports report and exit as scripts expect, and
// wrong command lines are refused before the diary is touched.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct TProgram {
    int Code = -1;
    QByteArray Out, Err;
};

TProgram Run(const QStringList& args, const QString& dir = {}) {
    QProcess p;
    if (!dir.isEmpty())
        p.setWorkingDirectory(dir);
    p.start(QStringLiteral(PULSZONEN), args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

QJsonObject Object(const QByteArray& line) {
    return QJsonDocument::fromJson(line).object();
}

} // namespace

class TestCliDiary : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    QString FFixtures;

    QString Diary(const QString& name) const { return FDir.filePath(name + ".sqlite"); }

private slots:
    void initTestCase() {
        QVERIFY(FDir.isValid());
        FFixtures = FDir.filePath(QStringLiteral("fixtures"));
        QProcess node;
        node.start(QStringLiteral("node"),
                   {QStringLiteral(FIT_NODE_DIR) + "/fit_tool.mjs", "fixtures", FFixtures});
        QVERIFY(node.waitForFinished(60000) && node.exitCode() == 0);
        QProcess babel;
        babel.start(QStringLiteral("gpsbabel"),
                    {"-t", "-i", "garmin_fit", "-f", FFixtures + "/smart.fit", "-o", "gtrnctr",
                     "-F", FFixtures + "/smart.tcx"});
        QVERIFY(babel.waitForFinished(60000) && babel.exitCode() == 0);
        node.start(QStringLiteral("node"), {QStringLiteral(FIT_NODE_DIR) + "/fit_tool.mjs", "plans",
                                            FDir.filePath("plans")});
        QVERIFY(node.waitForFinished(60000) && node.exitCode() == 0);
    }

    // The plan against the training on the command line: the JSON fields of each step, the
    // compliance, and laps that do not fit named on standard error with status 1.
    // The highest rate held: the ten hours' 5-second spike to 196 is a strap's and dropped
    // (the even rate peaks at 144); the interval too hard held 172 for 80 s. The same from
    // the files and from their originals in a diary.
    void MaxHr_FilesAndDiary_SameFigure() {
        const QString spike = FFixtures + "/spike_10h.fit";
        const QString hard = FDir.filePath("plans") + "/plan_laps.fit";
        const TProgram alone = Run({"--max-hr", "--session", spike, "--json"});
        QCOMPARE(alone.Code, 0);
        QCOMPARE(Object(alone.Out)["hr_max_held"].toInt(), 144);
        const TProgram both = Run({"--max-hr", "--session", spike, hard, "--json"});
        QCOMPARE(both.Code, 0);
        const QJsonObject o = Object(both.Out);
        QCOMPARE(o["hr_max_held"].toInt(), 172);
        QCOMPARE(o["at"].toString(), QStringLiteral("2024-08-31T01:02:00Z"));
        QCOMPARE(o["file"].toString(), hard);
        QVERIFY(o["hr_rest"].isNull());
        const QString diary = Diary(QStringLiteral("max"));
        QCOMPARE(Run({"--diary", diary, "--import", spike, hard, "--athlete", "Maxi"}).Code, 0);
        const TProgram stored = Run({"--max-hr", "--diary", diary, "--athlete", "Maxi"});
        QCOMPARE(stored.Code, 0);
        QVERIFY2(stored.Out.startsWith("Höchste gehaltene Herzfrequenz: 172 s/min am "),
                 stored.Out.constData());
        QVERIFY(
            stored.Out.contains("plan_laps.fit)\nRuhepuls: keine Minute in Ruhe aufgezeichnet\n"));
        QCOMPARE(Run({"--max-hr", "--diary", diary, "--athlete", "Niemand"}).Code, 1);
        QCOMPARE(Run({"--max-hr", "--session", spike, "--athlete", "Maxi"}).Code, 2);
    }

    void Session_PlanFile_StepsAndCompliance() {
        const QString plans = FDir.filePath("plans");
        const TProgram r = Run({"--session", plans + "/plan_order.fit", "--plan-file",
                                plans + "/plan.fit", "--hfmax", "190", "--json"});
        QCOMPARE(r.Code, 0);
        const QJsonObject o = Object(r.Out.trimmed());
        QCOMPARE(o["compliance_percent"].toDouble(), 84.4);
        const QJsonArray steps = o["steps"].toArray();
        QCOMPARE(steps.size(), 8);
        const QJsonObject hard = steps[3].toObject();
        QCOMPARE(hard["index"].toInt(), 1);
        QCOMPARE(hard["seconds"].toDouble(), 120.0);
        QCOMPARE(hard["low"].toInt(), 150);
        QCOMPARE(hard["high"].toInt(), 165);
        QCOMPARE(hard["in_range_seconds"].toDouble(), 40.0);
        QCOMPARE(hard["below_seconds"].toDouble(), 0.0);
        QCOMPARE(hard["above_seconds"].toDouble(), 80.0);
        QCOMPARE(hard["hr_avg"].toDouble(), 168.0);
        // The workout the watch followed, from the recording itself, as a table.
        const TProgram own = Run({"--session", plans + "/plan_laps.fit", "--hfmax", "190"});
        QCOMPARE(own.Code, 0);
        QVERIFY2(own.Out.contains("3.3       Erholung      110-140 s/min       1:00     fehlt"),
                 own.Out.constData());
        QVERIFY(own.Out.contains("Planerfüllung 78,1 % (im Bereich 12:30 von 16:00 geplant)"));
        const TProgram missing = Run({"--session", plans + "/plan_order_missing.fit", "--plan-file",
                                      plans + "/plan.fit", "--hfmax", "190"});
        QCOMPARE(missing.Code, 1);
        QVERIFY(missing.Err.contains("Die Aufzeichnung hat 7 Runden ohne Angabe ihres Schritts"));
        const TProgram none = Run({"--session", plans + "/plan_order.fit", "--plan-file",
                                   plans + "/plan_order.fit", "--hfmax", "190"});
        QCOMPARE(none.Code, 1);
        QVERIFY(none.Err.contains("enthält kein Workout."));
    }

    // Every fixture, stored and listed with the setting of its day, gives the object
    // --session gives for the file with the same settings, plus athlete, start and id.
    void Sessions_Json_SameAsSessionOfTheOriginal() {
        const QString diary = Diary(QStringLiteral("same"));
        const QStringList files = QDir(FFixtures).entryList(QDir::Files, QDir::Name);
        QVERIFY(files.size() >= 9);
        for (const QString& f : files) {
            const QString file = FFixtures + "/" + f;
            const TProgram set = Run({"--diary", diary, "--athlete", f, "--from", "2024-01-01",
                                      "--hfmax", "176", "--level", "5", "--gender", "w"});
            QVERIFY2(set.Code == 0, set.Err.constData());
            // An older setting, and one from after the session, judge nothing here.
            Run({"--diary", diary, "--athlete", f, "--from", "1.1.2020", "--hfmax", "199"});
            Run({"--diary", diary, "--athlete", f, "--from", "2030-01-01", "--hfmax", "150"});
            const TProgram imported = Run({"--diary", diary, "--import", file, "--athlete", f});
            QCOMPARE(imported.Code, 0);
            QCOMPARE(imported.Out,
                     QByteArray("1 Training übernommen, 0 schon im Tagebuch, 0 nicht lesbar\n"));
            const TProgram listed = Run({"--diary", diary, "--sessions", "--athlete", f, "--json"});
            QCOMPARE(listed.Code, 0);
            QJsonObject got = Object(listed.Out.trimmed());
            QCOMPARE(got.take(QStringLiteral("athlete")).toString(), f);
            QVERIFY(got.take(QStringLiteral("id")).toInt() > 0);
            QCOMPARE(got.take(QStringLiteral("start")).toString(),
                     QStringLiteral("2024-08-31T00:53:20Z"));
            const TProgram single = Run(
                {"--session", file, "--json", "--hfmax", "176", "--level", "5", "--gender", "w"});
            QCOMPARE(single.Code, 0);
            QCOMPARE(got, Object(single.Out.trimmed()));
        }
    }

    void Import_BrokenFile_SummaryOnStandardErrorAndStatus1() {
        const QString folder = FDir.filePath(QStringLiteral("mixed"));
        QDir().mkpath(folder);
        QFile::copy(FFixtures + "/run_1hz.fit", folder + "/a; \"b\".fit");
        QFile::copy(FFixtures + "/timer.fit", folder + "/b.fit");
        QFile broken(folder + "/c.fit");
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a FIT file at all");
        broken.close();
        const QString diary = Diary(QStringLiteral("mixed"));
        const TProgram r = Run({"--diary", diary, "--import", folder, FFixtures + "/timer.fit",
                                "--athlete", "Jörg \"Jogger\"; Müller"});
        QCOMPARE(r.Code, 1);
        QCOMPARE(r.Out, QByteArray());
        QVERIFY2(r.Err.contains("pulszonen: Datei \"" + QFile::encodeName(folder) +
                                "/c.fit\" ist keine gültige FIT-Datei"),
                 r.Err.constData());
        QVERIFY2(r.Err.endsWith(
                     "pulszonen: 2 Trainings übernommen, 1 schon im Tagebuch, 1 nicht lesbar\n"),
                 r.Err.constData());
        // The table quotes what needs quoting, as the table mode does.
        const TProgram t = Run({"--diary", diary, "--sessions"});
        QCOMPARE(t.Code, 0);
        const QList<QByteArray> lines = t.Out.trimmed().split('\n');
        QCOMPARE(lines.size(), 3);
        QVERIFY(
            lines[0].startsWith("id;athlete;start;sport;format;file;hfmax;level;below_zone1_s;"));
        QVERIFY2(lines[1].contains(";\"Jörg \"\"Jogger\"\"; Müller\";"), lines[1].constData());
        QVERIFY2(lines[1].contains("/a; \"\"b\"\".fit\";190;3;"), lines[1].constData());
    }

    void Backup_WritesADiaryTheCompanionReads() {
        const QString diary = Diary(QStringLiteral("backup"));
        QCOMPARE(
            Run({"--diary", diary, "--import", FFixtures + "/smart.fit", "--athlete", "A"}).Code,
            0);
        const QString copy = FDir.filePath(QStringLiteral("copy.sqlite"));
        const TProgram b = Run({"--diary", diary, "--backup", copy});
        QVERIFY2(b.Code == 0, b.Err.constData());
        const TProgram listed = Run({"--diary", copy, "--sessions", "--json"});
        QCOMPARE(listed.Code, 0);
        QCOMPARE(Object(listed.Out.trimmed())[QStringLiteral("athlete")].toString(),
                 QStringLiteral("A"));
    }

    void WrongCommandLine_Refused_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("import without athlete")
            << QStringList{"--import", "x.fit"} << 2 << "--import braucht --athlete NAME";
        QTest::newRow("setting without hfmax")
            << QStringList{"--athlete", "A", "--from", "2026-03-01"} << 2
            << "--from braucht --hfmax";
        QTest::newRow("no such day")
            << QStringList{"--athlete", "A", "--from", "31.2.2026", "--hfmax", "180"} << 2
            << "--from erwartet einen Tag wie 2026-03-01 oder 1.3.2026, nicht '31.2.2026'";
        QTest::newRow("HFmax out of range")
            << QStringList{"--athlete", "A", "--from", "2026-03-01", "--hfmax", "20"} << 2
            << "--hfmax erwartet eine ganze Zahl von 80 bis 250, nicht '20'";
        QTest::newRow("two commands")
            << QStringList{"--sessions", "--upgrade"} << 2 << "bitte einzeln verwenden";
        QTest::newRow("unknown athlete") << QStringList{"--sessions", "--athlete", "Niemand"} << 1
                                         << "Im Tagebuch gibt es keinen Sportler „Niemand“.";
        QTest::newRow("password in the address")
            << QStringList{"--diary", "postgresql://trainer:geheim@localhost/verein", "--sessions"}
            << 1 << "Das Passwort gehört nicht in die Serveradresse";
    }
    void WrongCommandLine_Refused() {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        const QString diary = Diary(QStringLiteral("untouched"));
        if (!args.contains(QStringLiteral("--diary")))
            args << "--diary" << diary;
        const TProgram r = Run(args);
        QCOMPARE(r.Code, code);
        QVERIFY2(QString::fromUtf8(r.Err).contains(message), r.Err.constData());
        if (code == 2)
            QVERIFY(!QFile::exists(diary));
    }
};

QTEST_GUILESS_MAIN(TestCliDiary)
#include "test_cli_diary.moc"
