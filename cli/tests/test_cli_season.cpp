// SPDX-License-Identifier: GPL-3.0-or-later
// The companion's season: weeks from a real diary as JSON and as a table, a setting changed
// within a week, the resting rate's TRIMP, the printed page, and wrong command lines.
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Result of one run of the program: the exit code, or -1 when the process did not end normally,
// plus everything it wrote to standard output and standard error.
struct TProgram {
    int Code = -1;
    QByteArray Out, Err;
};

// Starts the program under test with the given arguments and waits up to two minutes for it to
// finish. A fixed time zone keeps the local days and week starts the same on every machine, and
// the offscreen platform lets the program run with no display.
TProgram Run(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Berlin"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PULSZONEN), args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// A run of `minutes` at one heart rate from start, a point every 10 s.
QByteArray Tcx(const QDateTime& start, int minutes, int rate) {
    // Points run from second 0 through second minutes × 60 inclusive, so 60 minutes gives 361
    // points spanning exactly one hour.
    QByteArray points;
    for (int s = 0; s <= minutes * 60; s += 10)
        points += "<Trackpoint><Time>" + start.addSecs(s).toUTC().toString(Qt::ISODate).toLatin1() +
                  "</Time><HeartRateBpm><Value>" + QByteArray::number(rate) +
                  "</Value></HeartRateBpm></Trackpoint>\n";
    // The activity's Id is its start time in UTC, the same format as each trackpoint's time.
    return "<?xml version=\"1.0\"?>\n<TrainingCenterDatabase><Activities><Activity "
           "Sport=\"Running\"><Id>" +
           start.toUTC().toString(Qt::ISODate).toLatin1() + "</Id><Lap><Track>\n" + points +
           "</Track></Lap></Activity></Activities></TrainingCenterDatabase>\n";
}

} // namespace

// Every test reads the one diary that initTestCase fills, so initTestCase has to run first. The
// temporary folder and everything in it is removed when the test object is destroyed.
class TestCliSeason : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    // Path of the shared diary file inside the temporary folder.
    QString FDiary;

private slots:
    void initTestCase() {
        QVERIFY(FDir.isValid());
        FDiary = FDir.filePath(QStringLiteral("tagebuch.sqlite"));
        // A woman with HFmax 200 and a resting rate of 50, then 180 from Wednesday 4 March:
        // an hour at 145 is below zone 1 and weight 3 on Monday, zone 1 and weight 4 on
        // Thursday (as --sessions judges them).
        QCOMPARE(Run({"--diary", FDiary, "--athlete", "Anna", "--from", "2026-01-01", "--hfmax",
                      "200", "--rest", "50", "--gender", "w"})
                     .Code,
                 0);
        // A second setting starting on Wednesday 4 March; the season output is expected to list
        // both settings.
        QCOMPARE(Run({"--diary", FDiary, "--athlete", "Anna", "--from", "2026-03-04", "--hfmax",
                      "180", "--rest", "50"})
                     .Code,
                 0);
        QStringList files;
        // 2 March 2026 is a Monday and 5 March a Thursday: one run on each side of the settings
        // change, both within the same week.
        for (const QDate& day : {QDate(2026, 3, 2), QDate(2026, 3, 5)}) {
            const QString path = FDir.filePath(day.toString(Qt::ISODate) + ".tcx");
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Each file holds one 60-minute run at a steady 145 bpm, starting 10:00 UTC.
            f.write(Tcx(QDateTime(day, QTime(10, 0), Qt::UTC), 60, 145));
            files << path;
        }
        // Both files go in with one import call; its standard error is shown if the import fails.
        const TProgram imported =
            Run(QStringList{"--diary", FDiary, "--athlete", "Anna", "--import"} + files);
        QVERIFY2(imported.Code == 0, imported.Err.constData());
    }

    void Json_WeeksWithBandsLoadAndTrimp() {
        // The --until date is given in day.month.year form. Two weeks ending with the week of 8
        // March gives the empty week of 23 February and the week of 2 March.
        const TProgram r = Run({"--diary", FDiary, "--season", "--athlete", "Anna", "--weeks", "2",
                                "--until", "8.3.2026", "--json"});
        QVERIFY2(r.Code == 0, r.Err.constData());
        const QJsonObject o = QJsonDocument::fromJson(r.Out).object();
        const QJsonArray weeks = o[QLatin1String("weeks")].toArray();
        QCOMPARE(weeks.size(), 2);
        const QJsonObject empty = weeks[0].toObject(), week = weeks[1].toObject();
        QCOMPARE(empty[QLatin1String("start")].toString(), QStringLiteral("2026-02-23"));
        QCOMPARE(empty[QLatin1String("load")].toDouble(), 0.0);
        // A week with no sessions has load 0, and monotony comes out as null rather than a number.
        QVERIFY(empty[QLatin1String("monotony")].isNull());
        QCOMPARE(week[QLatin1String("start")].toString(), QStringLiteral("2026-03-02"));
        QCOMPARE(week[QLatin1String("sessions")].toInt(), 2);
        // 420 is 60 minutes at weight 3 on Monday plus 60 minutes at weight 4 on Thursday: 180 +
        // 240.
        QCOMPARE(week[QLatin1String("load")].toDouble(), 420.0);
        // Women's weighting: 60 min x 0.633 x 0.86 e^(1.67 x 0.633), then x = 95/130.
        QCOMPARE(week[QLatin1String("trimp")].toDouble(), 221.88);
        QHash<QString, double> seconds;
        for (const QJsonValue& b : week[QLatin1String("bands")].toArray())
            seconds[b[QLatin1String("band")].toString()] = b[QLatin1String("seconds")].toDouble();
        // Each run adds its whole hour to one band: Monday's goes below zone 1, Thursday's goes to
        // zone 1, and zone 2 gets nothing.
        QCOMPARE(seconds.value(QStringLiteral("below_zone1")), 3600.0);
        QCOMPARE(seconds.value(QStringLiteral("zone1")), 3600.0);
        QCOMPARE(seconds.value(QStringLiteral("zone2")), 0.0);
        for (const char* key : {"fitness", "fatigue", "form"})
            QVERIFY2(week.contains(QLatin1String(key)), key);
        // One week of load following an empty week is expected to raise fatigue above fitness.
        QVERIFY(week[QLatin1String("fatigue")].toDouble() >
                week[QLatin1String("fitness")].toDouble());
        // One entry for each --from setting made in initTestCase.
        QCOMPARE(o[QLatin1String("settings")].toArray().size(), 2);
        QCOMPARE(o[QLatin1String("distribution")][QLatin1String("kind")].toString(),
                 QStringLiteral("other"));
    }

    void Table_AsTheTableModeWritesOne() {
        // With a single week, an --until date that falls on a Monday selects the week starting
        // that day.
        const TProgram r = Run({"--diary", FDiary, "--season", "--athlete", "Anna", "--weeks", "1",
                                "--until", "2026-03-02"});
        QVERIFY2(r.Code == 0, r.Err.constData());
        // One header line and one data row, separated by semicolons.
        const QList<QByteArray> lines = r.Out.trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].startsWith("week_start;sessions;moving_s;below_zone1_s;zone1_s;"));
        QVERIFY(lines[0].contains(";load;trimp;fitness;"));
        // 7200 seconds of moving time is the two one-hour runs; the band columns repeat the
        // 3600/3600/0 split seen in the JSON.
        QVERIFY(lines[1].startsWith("2026-03-02;2;7200;3600;3600;0;0;"));
        QVERIFY(lines[1].contains(";50,0;50,0;0,0;"));
        // The table uses a decimal comma, so load 420 and TRIMP 221.88 appear as 420,00 and
        // 221,88.
        QVERIFY(lines[1].contains(";420,00;221,88;"));
    }

    void Pages_OneAndOnePerRowOfTheTable() {
        const QString pdf = FDir.filePath(QStringLiteral("anna.pdf"));
        const TProgram one = Run({"--diary", FDiary, "--season", "--athlete", "Anna", "--until",
                                  "2026-03-08", "--season-report", pdf});
        QVERIFY2(one.Code == 0, one.Err.constData());
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Only the file's PDF signature is checked, not what the page contains.
        QVERIFY(f.readAll().startsWith("%PDF"));

        // A row whose athlete the diary does not know is named; the others are written.
        const QString csv = FDir.filePath(QStringLiteral("kader.csv"));
        QFile table(csv);
        QVERIFY(table.open(QIODevice::WriteOnly));
        // Athletes are matched by the name column. Anna is in the diary; Niemand is not.
        table.write("name;hfmax;level;gender\nAnna;190;3;w\nNiemand;180;3;m\n");
        table.close();
        const QString dir = FDir.filePath(QStringLiteral("seiten"));
        const TProgram squad = Run({"--diary", FDiary, "--csv", csv, "--season", "--season-dir",
                                    dir, "--until", "2026-03-08"});
        // An athlete missing from the diary makes the run end with code 1, but the pages for the
        // other rows are still written, one file per name in the --season-dir folder.
        QCOMPARE(squad.Code, 1);
        QVERIFY2(QString::fromUtf8(squad.Err).contains(u"„Niemand“"), squad.Err.constData());
        QVERIFY(QFile::exists(dir + "/Anna.pdf"));
        QVERIFY(!QFile::exists(dir + "/Niemand.pdf"));
    }

    // Code 1 marks data the diary cannot provide, such as an unknown athlete. Code 2 marks a
    // command line that is refused outright. Each row also names text that standard error must
    // contain.
    void WrongUse_Refused_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown athlete")
            << QStringList{"--season", "--athlete", "Niemand"} << 1 << "„Niemand“";
        QTest::newRow("no athlete") << QStringList{"--season"} << 2 << "--athlete";
        // The weeks range is 1 to 104, so 105 is refused.
        QTest::newRow("weeks out of range")
            << QStringList{"--season", "--athlete", "Anna", "--weeks", "105"} << 2 << "1 bis 104";
        QTest::newRow("no day") << QStringList{"--season", "--athlete", "Anna", "--until",
                                               "gestern"}
                                << 2 << "--until";
        QTest::newRow("pages without table")
            << QStringList{"--season", "--season-dir", "x"} << 2 << "--csv";
        QTest::newRow("page and json")
            << QStringList{"--season", "--athlete", "Anna", "--season-report", "x.pdf", "--json"}
            << 2 << "--json";
        QTest::newRow("weeks without season")
            << QStringList{"--athlete", "Anna", "--weeks", "4", "--sessions"} << 2 << "--season";
    }
    void WrongUse_Refused() {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        // Every row runs against the shared diary, so only the listed options change from row to
        // row.
        const TProgram r = Run(QStringList{"--diary", FDiary} + args);
        QCOMPARE(r.Code, code);
        QVERIFY2(QString::fromUtf8(r.Err).contains(message), r.Err.constData());
    }
};

// Runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(TestCliSeason)
#include "test_cli_season.moc"
