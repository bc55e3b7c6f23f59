// SPDX-License-Identifier: GPL-3.0-or-later
// The companion's import cut short. Killed at random moments, it leaves a whole diary file in
// which every session has its original (the very bytes of the file it names) and its
// histogram, and the next run brings in the rest, each file once. A server that stops in the
// middle of an import ends it with a German message and status 1; once the server is back,
// the same import runs to the end.
#include "sessions/tests/FitBytes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

namespace {

struct TProgram {
    int Code = -1;
    QByteArray Out, Err;
};

TProgram Finish(QProcess& p) {
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

TProgram Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    return Finish(p);
}

TProgram Companion(const QStringList& args) {
    return Run(QStringLiteral(PULSZONEN), args);
}

QStringList ImportArgs(const QString& diary, const QString& folder) {
    return {QStringLiteral("--diary"),   diary,
            QStringLiteral("--import"),  folder,
            QStringLiteral("--athlete"), QStringLiteral("Kim")};
}

QByteArray Summary(qint64 imported, qint64 duplicates) {
    return QStringLiteral("%1 %2 übernommen, %3 schon im Tagebuch, 0 nicht lesbar\n")
        .arg(imported)
        .arg(imported == 1 ? QStringLiteral("Training") : QStringLiteral("Trainings"))
        .arg(duplicates)
        .toUtf8();
}

// Ten minutes at 1 Hz on day number day, its heart rate different each day.
QByteArray SmallRun(int day) {
    QByteArray data = fitbytes::RecordDefinition();
    for (int i = 0; i < 600; ++i)
        data.append(fitbytes::Record(1094000000u + std::uint32_t(day) * 86400u + std::uint32_t(i),
                                     110 + (day + i / 30) % 60));
    return fitbytes::Wrap(data);
}

constexpr int FileCount = 400;

} // namespace

class TestCliDiaryFaults : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    QString FFolder;
    QHash<QByteArray, QByteArray> FFiles; // path as the diary stores it -> the file's bytes
    QString FServerState;                 // the private server's, once started

    // Looks at the diary behind the program's back: whole (SQLite's own check), every session
    // with its original, which is byte for byte the file it names, and a histogram, no file
    // twice, no original without its session. Sets count to the sessions found.
    void CheckDiary(QSqlDatabase& db, qint64& count) {
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        if (db.driverName() == QLatin1String("QSQLITE")) {
            QVERIFY(q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));
            QVERIFY(!q.next());
            QVERIFY(q.exec(QStringLiteral("PRAGMA foreign_key_check")));
            QVERIFY(!q.next());
            // Killed while the diary was being made: either nothing of it, or all of it.
            QVERIFY(q.exec(QStringLiteral("PRAGMA user_version")) && q.next());
            const int version = q.value(0).toInt();
            QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) && q.next());
            const int objects = q.value(0).toInt();
            if (version == 0) {
                QVERIFY2(objects == 0, "a diary half made");
                count = 0;
                return;
            }
        }
        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM originals WHERE session_id NOT IN "
                                      "(SELECT id FROM sessions)")) &&
                q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        QVERIFY2(q.exec(QStringLiteral("SELECT s.file_name, s.sha256, length(s.histogram), "
                                       "o.bytes FROM sessions s LEFT JOIN originals o ON "
                                       "o.session_id = s.id")),
                 qPrintable(q.lastError().text()));
        QSet<QByteArray> names;
        count = 0;
        while (q.next()) {
            const QByteArray name = q.value(0).toByteArray();
            QVERIFY2(FFiles.contains(name), name.constData());
            QVERIFY2(!names.contains(name), name.constData());
            names.insert(name);
            QVERIFY2(q.value(2).toInt() > 0, name.constData());
            QVERIFY2(!q.value(3).isNull(), name.constData());
            const QByteArray original = q.value(3).toByteArray();
            QVERIFY2(original == FFiles.value(name), name.constData());
            QCOMPARE(QCryptographicHash::hash(original, QCryptographicHash::Sha256),
                     q.value(1).toByteArray());
            ++count;
        }
    }

    void CheckSqlite(const QString& path, qint64& count) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "look");
            db.setDatabaseName(path);
            CheckDiary(db, count);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("look"));
    }

    QString Socket() const {
        QFile f(FServerState);
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n'))
                if (line.startsWith("PG_SOCKET="))
                    return QString::fromUtf8(line.mid(10));
        return {};
    }

    QSqlDatabase Server(const QString& name, const QString& database) const {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(Socket());
        db.setUserName(QStringLiteral("verwalter"));
        db.setDatabaseName(database);
        return db;
    }

    TProgram ServerScript(const char* command) const {
        return Run(QStringLiteral("bash"),
                   {QStringLiteral(PG_SERVER_SH), QLatin1String(command), FServerState});
    }

private slots:
    void initTestCase() {
        QVERIFY(FDir.isValid());
        FFolder = FDir.filePath(QStringLiteral("uhr"));
        QVERIFY(QDir().mkpath(FFolder));
        for (int i = 0; i < FileCount; ++i) {
            const QString path =
                FFolder + QStringLiteral("/lauf-%1.fit").arg(i, 4, 10, QChar(u'0'));
            const QByteArray bytes = SmallRun(i);
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
            FFiles.insert(QFile::encodeName(path), bytes);
        }
    }

    void cleanupTestCase() {
        if (!FServerState.isEmpty())
            ServerScript("stop");
    }

    // SIGKILL at moments spread over the first half of an import, each run going on from
    // where the one before was cut; the diary is looked at after each.
    void Import_KilledAtRandomMoments_DiaryWholeAndNextRunFinishes() {
        // How long a whole import takes on this machine now: the kills fall inside one.
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(Companion(ImportArgs(FDir.filePath(QStringLiteral("probe.sqlite")), FFolder)).Code,
                 0);
        const double whole = double(clock.elapsed());
        QString diary = FDir.filePath(QStringLiteral("tagebuch.sqlite"));
        QRandomGenerator random(31);
        qint64 stored = 0;
        int cut = 0; // kills that fell inside the storing of sessions
        // The machine's pace changes while the tests run side by side: a kill that came before
        // anything was stored moves the next ones later, one that let most of the import through
        // moves them earlier, and an import that finished before any kill fell inside it starts
        // again on a new diary.
        double scale = 1;
        for (int i = 0; i < 40 && cut < 3; ++i) {
            if (stored >= FileCount) {
                diary = FDir.filePath(QStringLiteral("tagebuch%1.sqlite").arg(i));
                stored = 0;
                scale *= 0.5;
            }
            const int delay = int(whole * scale * (0.02 + 0.4 * random.generateDouble()));
            QProcess p;
            p.start(QStringLiteral(PULSZONEN), ImportArgs(diary, FFolder));
            QVERIFY(p.waitForStarted());
            if (!p.waitForFinished(delay)) {
                p.kill();
                QVERIFY(p.waitForFinished());
            }
            if (!QFile::exists(diary)) {
                scale *= 1.5;
                continue;
            }
            qint64 now = 0;
            CheckSqlite(diary, now);
            if (QTest::currentTestFailed()) {
                qWarning("the diary as a kill %d ms into the import left it", delay);
                return;
            }
            QVERIFY2(now >= stored, "a session stored before is gone");
            if (now > stored && now < FileCount)
                ++cut;
            if (now == stored)
                scale *= 1.5;
            else if (now - stored > FileCount / 4)
                scale *= 0.7;
            stored = now;
        }
        QVERIFY2(cut > 0, "no kill fell inside an import: too few files for this machine");
        const TProgram rest = Companion(ImportArgs(diary, FFolder));
        QCOMPARE(rest.Code, 0);
        QCOMPARE(rest.Out, Summary(FileCount - stored, stored));
        qint64 all = 0;
        CheckSqlite(diary, all);
        QCOMPARE(all, qint64(FileCount));
    }

    void Import_ServerStopsMidway_GermanMessageAndNextRunFinishes() {
        FServerState = FDir.filePath(QStringLiteral("pg-server.state"));
        const TProgram started = ServerScript("start");
        QVERIFY2(started.Code == 0, started.Err.constData());
        QFile state(FServerState);
        QVERIFY(state.open(QIODevice::ReadOnly));
        for (const QByteArray& line : state.readAll().split('\n'))
            if (line.startsWith("PGPASSFILE="))
                qputenv("PGPASSFILE", line.mid(11));
        {
            QSqlDatabase db = Server(QStringLiteral("admin"), QStringLiteral("postgres"));
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE DATABASE tagebuch")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("admin"));
        const QString url = QStringLiteral("postgresql://verwalter@/tagebuch?host=%1")
                                .arg(QString::fromUtf8(QUrl::toPercentEncoding(Socket())));
        QCOMPARE(Companion({QStringLiteral("--diary"), url, QStringLiteral("--upgrade")}).Code, 0);

        QProcess import;
        import.start(QStringLiteral(PULSZONEN), ImportArgs(url, FFolder));
        QVERIFY(import.waitForStarted());
        // The server goes once the import has stored a few sessions.
        {
            QSqlDatabase db = Server(QStringLiteral("watch"), QStringLiteral("tagebuch"));
            QVERIFY(db.open());
            QElapsedTimer clock;
            clock.start();
            qint64 n = 0;
            while (n < 10 && import.state() == QProcess::Running && clock.elapsed() < 60000) {
                QSqlQuery q(db);
                if (q.exec(QStringLiteral("SELECT count(*) FROM sessions")) && q.next())
                    n = q.value(0).toLongLong();
                QThread::msleep(5);
            }
            QVERIFY2(n >= 10, "the import stored nothing");
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("watch"));
        QVERIFY2(import.state() == QProcess::Running,
                 "the import ended before the server was stopped: too few files");
        QCOMPARE(ServerScript("halt").Code, 0);
        const TProgram cut = Finish(import);
        QCOMPARE(cut.Code, 1);
        // The message and the summary, nothing from the driver or the server beside them.
        QVERIFY2(cut.Err.count('\n') == 2, cut.Err.constData());
        const QString err = QString::fromUtf8(cut.Err);
        QVERIFY2(err.contains(QStringLiteral("pulszonen: Die Verbindung zum Server des "
                                             "Trainingstagebuchs „%1“ ist abgebrochen")
                                  .arg(url)),
                 cut.Err.constData());
        QVERIFY2(err.contains(QStringLiteral("ein Import übernimmt dann den Rest.\n")),
                 cut.Err.constData());
        QVERIFY2(err.contains(QStringLiteral(" Trainings übernommen, 0 schon im Tagebuch, "
                                             "0 nicht lesbar")),
                 cut.Err.constData());

        QCOMPARE(ServerScript("resume").Code, 0);
        const TProgram rest = Companion(ImportArgs(url, FFolder));
        QVERIFY2(rest.Code == 0, rest.Err.constData());
        qint64 all = 0;
        {
            QSqlDatabase db = Server(QStringLiteral("look"), QStringLiteral("tagebuch"));
            CheckDiary(db, all);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("look"));
        QCOMPARE(all, qint64(FileCount));
    }
};

QTEST_GUILESS_MAIN(TestCliDiaryFaults)
#include "test_cli_diary_faults.moc"
