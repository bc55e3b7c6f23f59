// SPDX-License-Identifier: GPL-3.0-or-later
// The same cases on both engines: an SQLite file in a temporary folder, and a private
// PostgreSQL 15 server the test run started (pg-server.sh). On the server, which login sees
// which athletes is checked too: the server decides it, not the program.
#include "diary/Import.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <fcntl.h>
#include <unistd.h>

using namespace diary;

namespace {

// Yields an empty array when the file cannot be opened, so a missing fixture shows up as a failed
// comparison rather than an error.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Converts a path to the local 8-bit file-name encoding, for the calls that take a std::string
// path.
std::string Bytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// The private server's folder, socket and password file, as pg-server.sh wrote them.
struct TServer {
    QString Socket;
    QString PassFile;
};

TServer ReadServer() {
    TServer s;
    // Reads KEY=value lines; a key that appears twice keeps its last value, and a missing key
    // leaves its field empty, which initTestCase rejects for the socket.
    for (const QByteArray& line : ReadAll(QStringLiteral(PG_STATE)).split('\n')) {
        if (line.startsWith("PG_SOCKET="))
            s.Socket = QString::fromUtf8(line.mid(10));
        if (line.startsWith("PGPASSFILE="))
            s.PassFile = QString::fromUtf8(line.mid(11));
    }
    return s;
}

} // namespace

class TestDiaryEngines : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    // Folder of generated test files, filled once in initTestCase and shared by both engine rows.
    QString FFixtures;
    TServer FServer;
    // Numbers the diaries t1, t2, ... across both engine rows, so no two cases share a file or
    // database name.
    int FCount = 0;

    bool FOnServer = false;
    bool Server() const { return FOnServer; }

    QString Url(const QString& database, const QString& login = QStringLiteral("verwalter")) const {
        return QStringLiteral("postgresql://%1@/%2?host=%3")
            .arg(login, database, QString::fromUtf8(QUrl::toPercentEncoding(FServer.Socket)));
    }

    // A new, empty diary for one case, with its schema made by the program.
    QString NewDiary() {
        const QString name = QStringLiteral("t%1").arg(++FCount);
        if (!Server())
            return FDir.filePath(name + QStringLiteral(".sqlite"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(FServer.Socket);
            db.setUserName(QStringLiteral("verwalter"));
            // CREATE DATABASE needs a connection, so it is sent through the server's standing
            // "postgres" database.
            db.setDatabaseName(QStringLiteral("postgres"));
            if (!db.open())
                qFatal("server: %s", qPrintable(db.lastError().text()));
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("CREATE DATABASE ") + name))
                qFatal("server: %s", qPrintable(q.lastError().text()));
        }
        QSqlDatabase::removeDatabase(name);
        // The temporary diary is closed again at once; later opens of the same URL find the schema
        // in place.
        TDiary(Url(name), TUpgrade::Explicit);
        return Url(name);
    }

private slots:
    // Global data: every test function runs once per row, first on SQLite, then on PostgreSQL.
    void initTestCase_data() {
        QTest::addColumn<bool>("server");
        QTest::newRow("SQLite") << false;
        QTest::newRow("PostgreSQL") << true;
    }

    void init() {
        // init runs before each function in each row, so Server() always reflects the current row.
        QFETCH_GLOBAL(bool, server);
        FOnServer = server;
    }

    void initTestCase() {
        QVERIFY(FDir.isValid());
        FServer = ReadServer();
        // Checked even though only the PostgreSQL row needs it, so a missing server stops the
        // whole run up front.
        QVERIFY2(!FServer.Socket.isEmpty(), "the private server was not started (pg-server.sh)");
        // Set in the process environment so each later server connection, including the logins
        // trainer_a and trainer_b, takes its password from this file.
        qputenv("PGPASSFILE", FServer.PassFile.toLocal8Bit());
        FFixtures = FDir.filePath(QStringLiteral("fixtures"));
        QProcess node;
        node.start(QStringLiteral("node"),
                   {QStringLiteral(FIT_NODE_DIR) + "/fit_tool.mjs", "fixtures", FFixtures});
        // A fixture generator that fails or runs longer than 60 s ends the run here, before any
        // case reads the folder.
        QVERIFY(node.waitForFinished(60000) && node.exitCode() == 0);
        QProcess babel;
        // Converts smart.fit to TCX so a duplicate can be tested across file formats.
        babel.start(QStringLiteral("gpsbabel"),
                    {"-t", "-i", "garmin_fit", "-f", FFixtures + "/smart.fit", "-o", "gtrnctr",
                     "-F", FFixtures + "/smart.tcx"});
        QVERIFY(babel.waitForFinished(60000) && babel.exitCode() == 0);
    }

    void Store_JudgedAsTheFile_AndDuplicatesCounted() {
        TDiary d(NewDiary());
        const TDiaryAthlete a = d.EnsureAthlete(QStringLiteral("Anna"));
        const QByteArray fit = ReadAll(FFixtures + "/smart.fit");
        // Semicolon, quotes, a newline and bytes that are not UTF-8 check that the file name is
        // stored and returned byte for byte.
        const QByteArray odd = QByteArray("it's; \"odd\"\n\xff\xfe name.fit");
        QVERIFY(d.Store(a.Id, fit, odd) == TStoreResult::Stored);
        // Same bytes under a new name count as a duplicate; the name plays no part.
        QVERIFY(d.Store(a.Id, fit, "again.fit") == TStoreResult::Duplicate);
        // The same training as TCX: same start, sport and length.
        QVERIFY(d.Store(a.Id, ReadAll(FFixtures + "/smart.tcx"), "smart.tcx") ==
                TStoreResult::Duplicate);
        // A different training is stored, giving two sessions for the athlete.
        QVERIFY(d.Store(a.Id, ReadAll(FFixtures + "/timer.fit"), "timer.fit") ==
                TStoreResult::Stored);
        const std::vector<TStoredSession> s = d.Sessions(a.Id, {}, {}, true);
        QCOMPARE(s.size(), std::size_t(2));
        // s[0] is the smart.fit session, stored with the odd name, and its original bytes come
        // back unchanged.
        QCOMPARE(s[0].FileName, odd);
        QCOMPARE(d.Original(s[0].Id), fit);
        // What a season counts with is read as the list holds it, up to the time given.
        const std::vector<TStoredSession> counted = d.CountedSessions(a.Id);
        QCOMPARE(counted.size(), s.size());
        for (std::size_t i = 0; i < s.size(); ++i) {
            QCOMPARE(counted[i].Id, s[i].Id);
            QCOMPARE(counted[i].Time.StartMs, s[i].Time.StartMs);
            QCOMPARE(counted[i].UtcOffsetSeconds, s[i].UtcOffsetSeconds);
            QCOMPARE(counted[i].Time.Sport, s[i].Time.Sport);
            QCOMPARE(counted[i].Time.MovingMs, s[i].Time.MovingMs);
            QCOMPARE(counted[i].Time.BandMs[sessions::BandNoHeartRate],
                     s[i].Time.BandMs[sessions::BandNoHeartRate]);
            QVERIFY(counted[i].Time.RateMs == s[i].Time.RateMs);
        }
        // The limit is exclusive: with the limit at s[0]'s start nothing is counted, and one
        // millisecond later both are, so both sessions start at that very millisecond.
        QCOMPARE(d.CountedSessions(a.Id, s[0].Time.StartMs).size(), std::size_t(0));
        QCOMPARE(d.CountedSessions(a.Id, s[0].Time.StartMs + 1).size(), std::size_t(2));
        d.SetSetting(a.Id, {QDate(2024, 1, 1), 181, 5, 45});
        // The expected zone time is computed straight from the file, with bounds made from the
        // same 181 and 5 given to SetSetting; the diary's judgement from its stored settings must
        // match it.
        const zones::TZoneBounds z = zones::ComputeZones(181, 5, 0, 0);
        const sessions::TZoneTime want =
            sessions::ZoneTimeOfFile(Bytes(FFixtures + "/smart.fit"), z);
        const sessions::TZoneTime got = d.Judge(s[0], a, d.Settings(a.Id));
        QVERIFY(got.BandMs == want.BandMs);
        QVERIFY(got.ShareTenths == want.ShareTenths);
        // Curves are compared by length only.
        QCOMPARE(got.Curve.size(), want.Curve.size());
        // A year of one athlete: the start bounds select.
        QCOMPARE(d.Sessions(a.Id, s[0].Time.StartMs + 1).size(), std::size_t(0));
        QCOMPARE(d.Sessions(a.Id, s[0].Time.StartMs, s[0].Time.StartMs + 1).size(), std::size_t(2));
    }

    void Import_Folder_SummaryAndNamesAsTheyAre() {
        // The name takes FCount, which NewDiary raises in each case, so the two engine rows use
        // different folders.
        const QString folder = FDir.filePath(QStringLiteral("import%1").arg(FCount));
        QDir().mkpath(folder + "/a");
        // The same file twice, once inside a subfolder, gives one stored training and one
        // duplicate; which copy wins is not checked.
        QFile::copy(FFixtures + "/run_1hz.fit", folder + "/a/run;1.fit");
        QFile::copy(FFixtures + "/run_1hz.fit", folder + "/copy.fit");
        QFile::copy(FFixtures + "/devfields.fit", folder + "/dev \"fields\".fit");
        QFile broken(folder + "/broken.gpx");
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // A cut-off GPX that the importer counts as unreadable without making the import fail.
        broken.write("<gpx><trk><trkseg><trkpt");
        broken.close();
        TDiary d(NewDiary());
        const TDiaryAthlete a = d.EnsureAthlete(QStringLiteral("Jörg"));
        const TImportSummary s = ImportPaths(d, a.Id, {Bytes(folder)});
        QCOMPARE(s.Text(),
                 QStringLiteral("2 Trainings übernommen, 1 schon im Tagebuch, 1 nicht lesbar"));
        QVERIFY(s.Failure.isEmpty());
        QCOMPARE(d.Sessions(a.Id).size(), std::size_t(2));
    }

    // Two imports of the same folder at once, each with its own connection, store every
    // session once.
    void Import_TwiceAtOnce_StoresEachOnce() {
        const QString location = NewDiary();
        const QString folder = FDir.filePath(QStringLiteral("twice%1").arg(FCount));
        QDir().mkpath(folder);
        for (const char* f :
             {"run_1hz.fit", "smart.fit", "timer.fit", "devfields.fit", "bigendian.fit"})
            QFile::copy(FFixtures + "/" + f, folder + "/" + f);
        qint64 athlete = 0;
        {
            TDiary d(location);
            athlete = d.EnsureAthlete(QStringLiteral("Anna")).Id;
        }
        std::vector<TImportSummary> results(2);
        std::vector<QThread*> threads;
        for (int i = 0; i < 2; ++i)
            threads.push_back(QThread::create([&, i] {
                TDiary d(location);
                results[std::size_t(i)] = ImportPaths(d, athlete, {Bytes(folder)});
            }));
        for (QThread* t : threads)
            t->start();
        for (QThread* t : threads) {
            // Deleted only after wait, so a thread object is never destroyed while running.
            QVERIFY(t->wait(120000));
            delete t;
        }
        for (const TImportSummary& r : results)
            QVERIFY2(r.Failure.isEmpty(), qPrintable(r.Failure));
        // Five files read by two imports: each file must be stored by exactly one of them and
        // reported as a duplicate by the other, so 5 and 5.
        QCOMPARE(results[0].Imported + results[1].Imported, 5);
        QCOMPARE(results[0].Duplicates + results[1].Duplicates, 5);
        TDiary d(location);
        QCOMPARE(d.Sessions(athlete).size(), std::size_t(5));
    }

    void Open_NewerSchema_RefusedAndUnchanged() {
        const QString location = NewDiary();
        {
            TDiary d(location);
            d.EnsureAthlete(QStringLiteral("Anna"));
            d.Database().Run(Server() ? QStringLiteral("UPDATE diary_schema SET version = 7")
                                      : QStringLiteral("PRAGMA user_version = 7"));
        }
        // Neither upgrade mode may open a diary from a newer schema.
        for (const TUpgrade upgrade : {TUpgrade::Automatic, TUpgrade::Explicit}) {
            try {
                TDiary d(location, upgrade);
                QFAIL("opened");
            } catch (const EDiaryError& e) {
                QVERIFY2(
                    e.Message().contains(QStringLiteral("neueren Version des Programms (Schema 7, "
                                                        "dieses Programm kennt bis %1); es bleibt "
                                                        "unverändert")
                                             .arg(SchemaVersion)),
                    qPrintable(e.Message()));
            }
        }
        // Looked at behind the program's back: version and rows as they were.
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(Server() ? QStringLiteral("QPSQL")
                                                                 : QStringLiteral("QSQLITE"),
                                                        QStringLiteral("raw"));
            if (Server()) {
                db.setHostName(FServer.Socket);
                db.setUserName(QStringLiteral("verwalter"));
                // The URL path is "/name", so mid(1) drops the slash to give the database name.
                db.setDatabaseName(QUrl(location).path().mid(1));
            } else {
                db.setDatabaseName(location);
            }
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(Server() ? QStringLiteral("SELECT version FROM diary_schema")
                                    : QStringLiteral("PRAGMA user_version")));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 7);
            QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM athletes")) && q.next());
            QCOMPARE(q.value(0).toInt(), 1);
        }
        // Called only after the scope has closed the raw connection's handles.
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    }

    // Each login sees and changes only the athletes of the squads it was granted; the
    // owner of the diary sees all.
    void Server_SquadsDecideWhatALoginSees() {
        if (!Server())
            QSKIP("squads and logins are the server's");
        const QString location = NewDiary();
        // Taken from the URL so other logins can be pointed at the same database.
        const QString database = QUrl(location).path().mid(1);
        qint64 bId = 0;
        {
            TDiary owner(location);
            const TDiaryAthlete a =
                owner.EnsureAthlete(QStringLiteral("Anna"), {}, QStringLiteral("Läufer"));
            const TDiaryAthlete b =
                owner.EnsureAthlete(QStringLiteral("Ben"), {}, QStringLiteral("Radfahrer"));
            bId = b.Id;
            owner.Store(a.Id, ReadAll(FFixtures + "/smart.fit"), "a.fit");
            owner.Store(b.Id, ReadAll(FFixtures + "/timer.fit"), "b.fit");
            // Only trainer_a is made a member, and only of the squad Läufer; trainer_b gets no
            // squad.
            owner.Database().Run(QStringLiteral("INSERT INTO squad_members (squad, login) VALUES "
                                                "('Läufer', 'trainer_a')"));
            // The owner sees both athletes' sessions.
            QCOMPARE(owner.Sessions().size(), std::size_t(2));
        }
        TDiary coach(Url(database, QStringLiteral("trainer_a")));
        const std::vector<TDiaryAthlete> seen = coach.Athletes();
        QCOMPARE(seen.size(), std::size_t(1));
        QCOMPARE(seen[0].Name, QStringLiteral("Anna"));
        QCOMPARE(coach.Sessions().size(), std::size_t(1));
        // Ben is hidden from this login, not merely read-only.
        QVERIFY(!coach.FindAthlete(QStringLiteral("Ben")));
        // A new athlete goes into the coach's squad; another squad is refused by the server.
        QCOMPARE(coach.EnsureAthlete(QStringLiteral("Clara")).Squad, QStringLiteral("Läufer"));
        QVERIFY_THROWS_EXCEPTION(EDiaryError, coach.EnsureAthlete(QStringLiteral("Dora"), {},
                                                                  QStringLiteral("Radfahrer")));
        try {
            coach.Store(bId, ReadAll(FFixtures + "/run_1hz.fit"), "sneaked.fit");
            QFAIL("stored for another squad");
        } catch (const EDiaryError& e) {
            // Either the program's own refusal or a foreign-key error from the server is accepted,
            // since Ben's row is invisible to this login.
            QVERIFY2(e.Message().startsWith(QStringLiteral("Diese Anmeldung darf das nicht")) ||
                         e.Message().contains(QStringLiteral("foreign key")),
                     qPrintable(e.Message()));
        }
        QVERIFY_THROWS_EXCEPTION(EDiaryError, coach.Original(1 + 1));
        TDiary other(Url(database, QStringLiteral("trainer_b")));
        // A login with no squad sees no athletes and no sessions.
        QCOMPARE(other.Athletes().size(), std::size_t(0));
        QCOMPARE(other.Sessions().size(), std::size_t(0));
    }

    void Server_Unreachable_ClearMessage() {
        if (!Server())
            QSKIP("a server that is not there");
        try {
            // The socket folder /nowhere has no server listening on it, so the connection fails.
            TDiary d(QStringLiteral("postgresql://verwalter@/x?host=%2Fnowhere"));
            QFAIL("opened");
        } catch (const EDiaryError& e) {
            // The message must quote the URL exactly as it was given.
            QVERIFY2(
                e.Message().startsWith(QStringLiteral("Der Server des Trainingstagebuchs "
                                                      "„postgresql://verwalter@/x?host=%2Fnowhere“ "
                                                      "ist nicht erreichbar:")),
                qPrintable(e.Message()));
        }
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestDiaryEngines)
#include "test_diary_engines.moc"
