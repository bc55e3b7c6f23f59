// SPDX-License-Identifier: GPL-3.0-or-later
// The training diary on a real SQLite file: stored sessions judged from their histogram
// against the session analysis of the original files, settings over time, the schema's
// version and the files it refuses untouched, import of folders and archives with every kind
// of bad entry, cancel, and backup.
#include "diary/Archive.h"
#include "diary/ChecksumCache.h"
#include "diary/Import.h"
#include "sessions/ZoneTime.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace diary;

// Registers the zone bounds type with Qt's meta-type system, so the data-driven zone test can use
// it as a column with QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(zones::TZoneBounds)

namespace {

// The outcome of an external program: its exit code and everything it wrote to standard output and
// standard error.
struct TProgram {
    // Stays -1 when the program did not exit normally, so a crash never reads as success, even
    // with an exit code of 0.
    int Code = -1;
    QByteArray Out, Err;
};

// Starts a program and waits up to two minutes for it. The working directory is set only when one
// is given, so zip can pack relative paths from inside the folder being packed.
TProgram Run(const QString& program, const QStringList& args, const QString& dir = {}) {
    QProcess p;
    if (!dir.isEmpty())
        p.setWorkingDirectory(dir);
    p.start(program, args);
    p.waitForFinished(120000);
    // The exit code counts only for a normal exit; any other exit status gives -1.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// Empty bytes when the file cannot be opened, so a missing file compares as empty instead of
// failing right here.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the file's whole contents. A failed QVERIFY or QCOMPARE returns only from this helper,
// and the calling test goes on.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A path in the file system's own encoding, as std::string, which is the form the import, the
// analysis and the checksum cache take.
std::string Bytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// Collects the Message of each refused entry, not its Name, so a test can search every refusal
// text at once.
QStringList Names(const TImportSummary& s) {
    QStringList names;
    for (const TRefused& r : s.Refused)
        names << QString::fromStdString(r.Message);
    return names;
}

} // namespace

// All tests share one temporary directory. Each test uses its own file names inside it, so
// diaries, caches and import folders never collide.
class TestDiary : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    // The folder under FDir where initTestCase generates and converts the session files.
    QString FFixtures;
    QStringList FSessionFiles; // every fixture: FIT from the SDK, TCX and GPX from gpsbabel

    // A path inside the shared temporary directory.
    QString Path(const QString& name) const { return FDir.filePath(name); }

private slots:
    // Builds every fixture once for the whole run. A node script writes the FIT files, gpsbabel
    // converts two of them to TCX and GPX, and a truncated copy is added, so all later tests read
    // the same files.
    void initTestCase() {
        QVERIFY(FDir.isValid());
        // The checksums an import remembers go here, not into the user's cache.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(Path(QStringLiteral("cache"))));
        FFixtures = Path(QStringLiteral("fixtures"));
        // FIT_NODE_DIR comes from the build, and the script writes its fixtures into FFixtures.
        const TProgram p =
            Run(QStringLiteral("node"),
                {QStringLiteral(FIT_NODE_DIR) + "/fit_tool.mjs", "fixtures", FFixtures});
        // If generation fails, the case stops here with the script's error output as the message.
        QVERIFY2(p.Code == 0, p.Err.constData());
        // Two files in two formats each, so four conversions, and each one must succeed.
        for (const QString name : {"run_1hz", "smart"})
            for (const auto& [fmt, ext] :
                 {std::pair{"gtrnctr", ".tcx"}, {"gpx,garminextensions", ".gpx"}}) {
                const TProgram c =
                    Run(QStringLiteral("gpsbabel"),
                        {"-t", "-i", "garmin_fit", "-f", FFixtures + "/" + name + ".fit", "-o", fmt,
                         "-F", FFixtures + "/" + name + ext});
                QVERIFY2(c.Code == 0, c.Err.constData());
            }
        // A file cut short is analysed up to the cut.
        WriteAll(FFixtures + "/cut.fit", ReadAll(FFixtures + "/run_1hz.fit").left(20000));
        // The list is read after the conversions and the cut, so it holds the converted and
        // truncated files too, sorted by name.
        for (const QString& f : QDir(FFixtures).entryList(QDir::Files, QDir::Name))
            FSessionFiles << FFixtures + "/" + f;
        // A floor on the fixture count, so a generator that produced too few files fails here and
        // not later in subtler tests.
        QVERIFY(FSessionFiles.size() >= 12);
    }

    // Judging a stored session is arithmetic over its histogram; it must give to the
    // millisecond what reading the original file with the same zones gives.
    void StoredSession_AnyZones_EqualsReadingTheFile_data() {
        // Each row gives a whole set of zone bounds, either computed or written out.
        QTest::addColumn<zones::TZoneBounds>("zones");
        QTest::newRow("HFmax 190, level 3") << zones::ComputeZones(190, 3, 0, 0);
        QTest::newRow("HFmax 175, level 0, woman") << zones::ComputeZones(175, 0, 1, 0);
        QTest::newRow("HFmax 205, level 6") << zones::ComputeZones(205, 6, 0, 0);
        // Bounds where one zone ends exactly where the next begins (143 and 157), to check that a
        // rate on a shared bound goes to the same band in both paths.
        QTest::newRow("touching zones") << zones::TZoneBounds{133, 143, 143, 157, 157, 171};
    }
    // For each fixture: store it, read it back, judge the stored histogram with the row's zones,
    // and compare every field with judging the original file directly.
    void StoredSession_AnyZones_EqualsReadingTheFile() {
        QFETCH(zones::TZoneBounds, zones);
        // One diary file per data row, named after its tag, so the rows start empty and never see
        // each other's sessions.
        TDiary d(Path(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".sqlite")));
        for (const QString& file : FSessionFiles) {
            // One athlete per file: several fixtures are the same training in other formats.
            const TDiaryAthlete a = d.EnsureAthlete(QFileInfo(file).fileName());
            qint64 id = 0;
            // The id comes back through the pointer, and the original-bytes check at the end uses
            // it.
            QVERIFY(d.Store(a.Id, ReadAll(file), QFile::encodeName(file), &id) ==
                    TStoreResult::Stored);
            const std::vector<TStoredSession> stored = d.Sessions(a.Id, {}, {}, true);
            // A fresh athlete per file means exactly one stored session each time, so index 0 is
            // the one just stored.
            QCOMPARE(stored.size(), std::size_t(1));
            // The stored time is judged again with the row's zones; no file is read here.
            const sessions::TZoneTime got = sessions::WithZones(stored[0].Time, zones);
            const sessions::TZoneTime want = sessions::ZoneTimeOfFile(Bytes(file), zones);
            const QByteArray tag = QFileInfo(file).fileName().toUtf8();
            // Compared band by band, with the file name and band number in the message, so a
            // failure names which file and which band differ.
            for (std::size_t b = 0; b < sessions::BandCount; ++b)
                QVERIFY2(got.BandMs[b] == want.BandMs[b],
                         tag + " band " + QByteArray::number(int(b)));
            QVERIFY2(got.ShareTenths == want.ShareTenths, tag);
            QCOMPARE(got.MovingMs, want.MovingMs);
            QCOMPARE(got.PausedMs, want.PausedMs);
            QCOMPARE(got.StartMs, want.StartMs);
            QCOMPARE(got.MaxHeartRate, want.MaxHeartRate);
            QCOMPARE(got.Samples, want.Samples);
            QCOMPARE(got.SkippedSamples, want.SkippedSamples);
            QCOMPARE(got.Sport, want.Sport);
            QCOMPARE(got.SubSport, want.SubSport);
            QCOMPARE(got.TruncatedAfterMs, want.TruncatedAfterMs);
            QCOMPARE(got.Legs.size(), want.Legs.size());
            for (std::size_t i = 0; i < got.Legs.size(); ++i) {
                QVERIFY(got.Legs[i].BandMs == want.Legs[i].BandMs);
                QCOMPARE(got.Legs[i].StartMs, want.Legs[i].StartMs);
                QCOMPARE(got.Legs[i].MovingMs, want.Legs[i].MovingMs);
                QCOMPARE(got.Legs[i].Sport, want.Legs[i].Sport);
                QCOMPARE(got.Legs[i].MaxHeartRate, want.Legs[i].MaxHeartRate);
                // Mean rates are compared after rounding to millionths, because summing in a
                // different order can change the last bits of a double.
                QCOMPARE(qRound64(got.Legs[i].AverageHeartRate * 1e6),
                         qRound64(want.Legs[i].AverageHeartRate * 1e6));
            }
            QCOMPARE(qRound64(got.AverageHeartRate * 1e6), qRound64(want.AverageHeartRate * 1e6));
            // The stored curve must match point for point, including low, high and weight.
            QCOMPARE(got.Curve.size(), want.Curve.size());
            for (std::size_t i = 0; i < got.Curve.size(); ++i) {
                QCOMPARE(got.Curve[i].TimeMs, want.Curve[i].TimeMs);
                QCOMPARE(got.Curve[i].HeartRate, want.Curve[i].HeartRate);
                QCOMPARE(got.Curve[i].Low, want.Curve[i].Low);
                QCOMPARE(got.Curve[i].High, want.Curve[i].High);
                QCOMPARE(got.Curve[i].WeightMs, want.Curve[i].WeightMs);
            }
            // The diary keeps the original file byte for byte.
            QCOMPARE(d.Original(id), ReadAll(file));
        }
    }

    // Every change of setting must judge the one stored session again by the setting in force on
    // its day: the latest one with a start on or before that day.
    void Settings_ChangeOnADay_RejudgesOnlyLaterSessions() {
        TDiary d(Path(QStringLiteral("settings.sqlite")));
        const TDiaryAthlete a = d.EnsureAthlete(QStringLiteral("Lena Brandt"), zones::GenderFemale);
        QVERIFY(d.Store(a.Id, ReadAll(FFixtures + "/run_1hz.fit"), "run_1hz.fit") ==
                TStoreResult::Stored);
        const std::vector<TStoredSession> s = d.Sessions(a.Id);
        QCOMPARE(s.size(), std::size_t(1));
        const QDate day = s[0].Day();
        // Reads the settings afresh on every call, so each SetSetting before it is seen.
        const auto judged = [&] { return d.Judge(s[0], a, d.Settings(a.Id)); };
        // The reference result: the original file judged with zones computed from the given HFmax
        // and level, with the same other arguments each time.
        const auto expect = [&](int hfmax, int level) {
            return sessions::ZoneTimeOfFile(Bytes(FFixtures + "/run_1hz.fit"),
                                            zones::ComputeZones(hfmax, level, 1, 0));
        };
        // Without settings: the defaults a single recording is judged with.
        QVERIFY(judged().BandMs == expect(190, 3).BandMs);
        // A setting from 30 days before the session, with a resting rate of 48, now applies.
        d.SetSetting(a.Id, {day.addDays(-30), 175, 2, 48});
        QVERIFY(judged().BandMs == expect(175, 2).BandMs);
        // A setting from the day after does not touch it; one from that very day does.
        d.SetSetting(a.Id, {day.addDays(1), 200, 5, {}});
        QVERIFY(judged().BandMs == expect(175, 2).BandMs);
        d.SetSetting(a.Id, {day, 182, 4, {}});
        QVERIFY(judged().BandMs == expect(182, 4).BandMs);
        // The same day again replaces it.
        d.SetSetting(a.Id, {day, 186, 4, {}});
        QVERIFY(judged().BandMs == expect(186, 4).BandMs);
        // Three settings remain: 30 days before, the session's day (replaced once), and the day
        // after.
        const std::vector<TDiarySetting> all = d.Settings(a.Id);
        QCOMPARE(all.size(), std::size_t(3));
        // The first entry is the earliest one, the only one given a resting rate; the next has
        // none.
        QCOMPARE(all[0].RestingHeartRate, std::optional<int>(48));
        QVERIFY(!all[1].RestingHeartRate);
    }

    // Files that are no diary of ours, or a diary of a newer program, are refused with a
    // message and stay byte for byte as they were.
    void Open_ForeignOrNewer_RefusedAndUnchanged_data() {
        // Names which kind of bad file the test makes before opening it.
        QTest::addColumn<QString>("make"); // how the file is made
        QTest::addColumn<QString>("message");
        QTest::newRow("text file") << "text"
                                   << "kein lesbares Trainingstagebuch";
        QTest::newRow("other program's database") << "foreign"
                                                  << "aber kein Trainingstagebuch";
        QTest::newRow("newer schema") << "newer"
                                      << "neueren Version des Programms (Schema 99";
        QTest::newRow("damaged header") << "damaged"
                                        << "kein lesbares Trainingstagebuch";
    }
    // Each row makes one kind of bad file, tries to open it as a diary, and checks the message and
    // that every byte is as before.
    void Open_ForeignOrNewer_RefusedAndUnchanged() {
        QFETCH(QString, make);
        QFETCH(QString, message);
        const QString path = Path(make + QStringLiteral(".sqlite"));
        if (make == QLatin1String("text")) {
            // A text file repeated 300 times, so it is larger than a database header and cannot
            // pass as an empty file.
            WriteAll(path, QByteArray("name;hfmax\nAnna;180\n").repeated(300));
        } else {
            {
                TDiary d(path);
                d.EnsureAthlete(QStringLiteral("X"));
            }
            // A connection named after the row, so it cannot clash with Qt's default connection or
            // with other rows.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), make);
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            if (make == QLatin1String("foreign"))
                QVERIFY(q.exec(QStringLiteral("PRAGMA application_id=12345")));
            if (make == QLatin1String("newer"))
                QVERIFY(q.exec(QStringLiteral("PRAGMA user_version=99")));
            // Switching to DELETE journaling leaves no -wal file beside the database. That lets
            // the final check blame any -wal file on the refused open.
            QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode=DELETE")));
            // The query and the database handle are released before removeDatabase; Qt warns when
            // a connection is removed while still in use.
            q = QSqlQuery();
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(make);
            if (make == QLatin1String("damaged")) {
                QByteArray bytes = ReadAll(path);
                // Overwrites the first 16 bytes, where the SQLite header begins, with 16 other
                // characters, so SQLite no longer recognises the file.
                bytes.replace(0, 16, "Kein SQLite hier");
                WriteAll(path, bytes);
            }
        }
        // The bytes before the attempt, compared after the refusal to prove nothing was written.
        const QByteArray before = ReadAll(path);
        try {
            TDiary d(path);
            // Reached only if the constructor did not throw, which fails the row.
            QFAIL("opened");
        } catch (const EDiaryError& e) {
            QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
            // The message must also tell the user that the file was left unchanged.
            QVERIFY2(e.Message().contains(QStringLiteral("unverändert")), qPrintable(e.Message()));
        }
        QCOMPARE(ReadAll(path), before);
        // Even opening must not create a write-ahead log beside a refused file.
        QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
    }

    void Open_OwnDiary_KeepsSchemaAndSessions() {
        const QString path = Path(QStringLiteral("reopen.sqlite"));
        {
            TDiary d(path);
            // A newly created file had no schema version to find, so it reports 0.
            QCOMPARE(d.Database().FoundVersion(), 0);
            const TDiaryAthlete a = d.EnsureAthlete(QStringLiteral("Jan"));
            d.Store(a.Id, ReadAll(FFixtures + "/smart.fit"), "smart.fit");
        }
        TDiary d(path);
        // Reopened, the file shows the version the program writes, and the stored session is still
        // there.
        QCOMPARE(d.Database().FoundVersion(), SchemaVersion);
        QCOMPARE(d.Sessions().size(), std::size_t(1));
    }

    // A backup taken while the diary is open must be a complete diary. It replaces any file at the
    // target, and a target that cannot be written throws.
    void Backup_WhileOpen_IsAWholeDiary() {
        TDiary d(Path(QStringLiteral("live.sqlite")));
        const TDiaryAthlete a = d.EnsureAthlete(QStringLiteral("Jan"));
        d.Store(a.Id, ReadAll(FFixtures + "/smart.fit"), "smart.fit");
        d.Store(a.Id, ReadAll(FFixtures + "/timer.fit"), "timer.fit");
        const QString copy = Path(QStringLiteral("copy.sqlite"));
        WriteAll(copy, "old backup"); // replaced whole
        d.Backup(copy);
        TDiary b(copy);
        QCOMPARE(b.Sessions().size(), std::size_t(2));
        // The copy keeps the original bytes of its sessions.
        QCOMPARE(b.Original(b.Sessions()[0].Id), d.Original(d.Sessions()[0].Id));
        QVERIFY_THROWS_EXCEPTION(EDiaryError, d.Backup(Path(QStringLiteral("no/such/dir/x"))));
    }

    // One folder with good files, a broken one, a foreign one, a copy, another format of
    // the same training, names no statement may misread, and files that are ignored.
    void Import_Folder_EachFileItsOwnUnit() {
        // Eight files are made. Of the seven that count, three are new, two repeat the run and two
        // cannot be read. notes.txt is not counted at all.
        const QString folder = Path(QStringLiteral("import"));
        QDir().mkpath(folder + "/sub/deeper");
        QFile::copy(FFixtures + "/run_1hz.fit", folder + "/run.fit");
        // A byte-for-byte copy of the run, which the import finds already stored.
        QFile::copy(FFixtures + "/run_1hz.fit", folder + "/sub/copy of run.fit");
        // The same training in another format, which the import also counts as already in the
        // diary.
        QFile::copy(FFixtures + "/run_1hz.tcx", folder + "/sub/run as tcx.tcx");
        QFile::copy(FFixtures + "/timer.fit", folder + "/sub/deeper/it's; \"odd\"\nname.fit");
        // \xfc is ü in Latin-1 and is not valid UTF-8, so the name cannot be held as a QString and
        // back unchanged.
        const QByteArray latin1 = QFile::encodeName(folder) + "/sub/M\xfcller.fit";
        {
            // The name that is not UTF-8 is made with the system's bytes.
            const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            QVERIFY(fd >= 0);
            const QByteArray smart = ReadAll(FFixtures + "/smart.fit");
            QCOMPARE(::write(fd, smart.constData(), size_t(smart.size())), ssize_t(smart.size()));
            ::close(fd);
        }
        // A whole file whose checksum proves it changed (a file cut short is read up to the
        // cut instead).
        QByteArray broken = ReadAll(FFixtures + "/devfields.fit");
        // Flips bits of one byte in the middle of the file, so its checksum fails, unlike the cut
        // fixture, which is read up to the cut.
        broken[3000] = char(broken[3000] ^ 0x55);
        WriteAll(folder + "/broken.fit", broken);
        WriteAll(folder + "/notes.txt", "not a session");
        // Begins with gzip's magic bytes followed by garbage, so unpacking fails and the file is
        // refused.
        WriteAll(folder + "/photo.fit.gz", "\x1f\x8b\x08\x00garbage");
        TDiary d(Path(QStringLiteral("import.sqlite")));
        const TDiaryAthlete a = d.EnsureAthlete(QStringLiteral("Anna"));
        std::vector<TImportProgress> seen;
        const TImportSummary s = ImportPaths(d, a.Id, {Bytes(folder)},
                                             [&](const TImportProgress& p) { seen.push_back(p); });
        // Three new: the run, the odd-named file and the Latin-1 one. Two repeats: the copy and
        // the TCX. Two unreadable: broken.fit and photo.fit.gz.
        QCOMPARE(s.Text(),
                 QStringLiteral("3 Trainings übernommen, 2 schon im Tagebuch, 2 nicht lesbar"));
        QVERIFY(s.Failure.isEmpty());
        QCOMPARE(s.Refused.size(), std::size_t(2));
        QVERIFY2(s.Refused[0].Name.ends_with("broken.fit"), s.Refused[0].Name.c_str());
        QVERIFY2(s.Refused[1].Name.ends_with("photo.fit.gz"), s.Refused[1].Name.c_str());
        // Seven reports for the seven counted files, and the last one carries the total.
        QCOMPARE(seen.size(), std::size_t(7));
        QCOMPARE(seen.back().Total, 7);
        // Names come back byte for byte, whatever is in them.
        QSet<QByteArray> names;
        for (const TStoredSession& st : d.Sessions(a.Id))
            names << st.FileName;
        // The stored file name is the path's raw bytes, including the non-UTF-8 ü and the quote,
        // semicolon and newline in the other name.
        QVERIFY(names.contains(latin1));
        QVERIFY(names.contains(QFile::encodeName(folder) + "/sub/deeper/it's; \"odd\"\nname.fit"));
        // Everything again: all duplicates, nothing new.
        const TImportSummary again = ImportPaths(d, a.Id, {Bytes(folder)});
        // The five readable files are now all duplicates, and the two broken ones are refused
        // again.
        QCOMPARE(again.Text(),
                 QStringLiteral("0 Trainings übernommen, 5 schon im Tagebuch, 2 nicht lesbar"));
        QCOMPARE(d.Sessions(a.Id).size(), std::size_t(3));
        // Another athlete's diary is their own.
        const TDiaryAthlete b = d.EnsureAthlete(QStringLiteral("Ben"));
        // The same run is new for a second athlete, since duplicates are found within one
        // athlete's sessions.
        QCOMPARE(ImportPaths(d, b.Id, {Bytes(folder + "/run.fit")}).Imported, 1);
        // Qt cannot name it to remove it with the folder.
        QCOMPARE(::unlink(latin1.constData()), 0);
    }

    // A file unchanged since an import read it is known by its checksum from the cache;
    // one changed in any way, even to the same size and time, is read again.
    void Import_Again_TrustsTheCacheOnlyForUnchangedFiles() {
        const QString folder = Path(QStringLiteral("again"));
        QDir().mkpath(folder);
        const QString run = folder + "/run.fit", other = folder + "/other.fit";
        const QString fresh = Path(QStringLiteral("fresh.fit"));
        QFile::copy(FFixtures + "/run_1hz.fit", run);
        QFile::copy(FFixtures + "/smart.fit", other);
        QFile::copy(FFixtures + "/timer.fit", fresh);
        TDiary d(Path(QStringLiteral("again.sqlite")));
        const TDiaryAthlete a = d.EnsureAthlete(QStringLiteral("Anna"));
        QCOMPARE(ImportPaths(d, a.Id, {Bytes(folder)}).Imported, 2);
        // The device, inode, size and times as stat gives them, which is what the cache keys its
        // records by.
        const auto identity = [](const QString& path) {
            struct stat st {};
            const bool ok = ::stat(QFile::encodeName(path).constData(), &st) == 0;
            return std::pair{ok, TFileIdentity::Of(st)};
        };
        const auto [runOk, runId] = identity(run);
        const auto [freshOk, freshId] = identity(fresh);
        QVERIFY(runOk && freshOk);
        const QString location = TChecksumCache::DefaultLocation();
        // XDG_CACHE_HOME, set in initTestCase, puts the default cache under the temporary
        // directory.
        QVERIFY(location.startsWith(Path(QStringLiteral("cache"))));
        {
            // Files written just now are not kept: a write in the same tick would not show.
            TChecksumCache cache(location);
            QVERIFY(cache.Find(Bytes(run), runId).isEmpty());
            // As an import a few seconds later leaves it. The fresh file stands for one the
            // cache wrongly thinks holds the run's bytes: that it counts as known shows the
            // cache is used instead of reading.
            const QByteArray sha =
                QCryptographicHash::hash(ReadAll(run), QCryptographicHash::Sha256);
            // The reading time is three seconds after the file's change time, so the record counts
            // as taken long enough after the last write to be kept.
            cache.Remember(Bytes(run), runId, sha, runId.ChangedNs + 3'000'000'000);
            // The fresh file is given the run's checksum on purpose. If the import believes the
            // cache, the fresh file counts as a repeat of the run without being read.
            cache.Remember(Bytes(fresh), freshId, sha, freshId.ChangedNs + 3'000'000'000);
            cache.Save();
        }
        // Two repeats from the folder, plus the fresh file, which counts only through the cache's
        // false record.
        QCOMPARE(ImportPaths(d, a.Id, {Bytes(folder), Bytes(fresh)}).Text(),
                 QStringLiteral("0 Trainings übernommen, 3 schon im Tagebuch, 0 nicht lesbar"));
        // The run overwritten by other bytes of its size, its time set back as it was.
        WriteAll(run, QByteArray(int(runId.Size), 'x'));
        const timespec was{time_t(runId.ModifiedNs / 1'000'000'000),
                           long(runId.ModifiedNs % 1'000'000'000)};
        const timespec times[2] = {was, was};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(run).constData(), times, 0), 0);
        QCOMPARE(identity(run).second.ModifiedNs, runId.ModifiedNs);
        QCOMPARE(identity(run).second.Size, runId.Size);
        QCOMPARE(ImportPaths(d, a.Id, {Bytes(run)}).Text(),
                 QStringLiteral("0 Trainings übernommen, 0 schon im Tagebuch, 1 nicht lesbar"));
        // A damaged cache is no cache: the fresh file is read and found to be new.
        const QByteArray cached = ReadAll(location);
        QVERIFY(cached.size() > 100);
        // Seven bytes cut off the end make the cache unreadable. Nothing from it is believed, so
        // the fresh file is read and turns out to be a new training.
        WriteAll(location, cached.left(cached.size() - 7));
        QCOMPARE(ImportPaths(d, a.Id, {Bytes(fresh)}).Text(),
                 QStringLiteral("1 Training übernommen, 0 schon im Tagebuch, 0 nicht lesbar"));
    }

    // A cache file another program cut short, mixed up or wrote wrongly is no cache; nor
    // is a file dated just before it was read kept, whatever its status-change time says.
    void ChecksumCache_DamagedOrRecent_FindsNothing_data() {
        // Names how the saved cache file is spoiled; the empty "whole" row leaves it intact.
        QTest::addColumn<QByteArray>("damage");
        QTest::newRow("whole") << QByteArray("");
        QTest::newRow("foreign start") << QByteArray("magic");
        QTest::newRow("empty name") << QByteArray("length 0");
        QTest::newRow("name too long") << QByteArray("length 5000");
        QTest::newRow("name past the end") << QByteArray("length past end");
        QTest::newRow("record cut short") << QByteArray("cut");
        QTest::newRow("names out of order") << QByteArray("swap");
        QTest::newRow("name twice") << QByteArray("twice");
        QTest::newRow("modified just now") << QByteArray("recent");
        QTest::newRow("a pipe in its place") << QByteArray("fifo");
    }
    void ChecksumCache_DamagedOrRecent_FindsNothing() {
        QFETCH(QByteArray, damage);
        // One cache file per row, named after its tag.
        const QString location = Path(QStringLiteral("cache-") + QTest::currentDataTag());
        // Both names have the same length, so both records have the same size and the offset
        // arithmetic below holds for either one.
        const std::string a = "/a/first.fit", b = "/b/other.fit";
        TFileIdentity id;
        id.Device = 1;
        id.Inode = 2;
        id.Size = 3;
        // Fixed times in nanoseconds, so the records do not depend on the clock.
        id.ModifiedNs = id.ChangedNs = 1'000'000'000'000'000'000;
        const QByteArray hash(32, 'h');
        const qint64 later = id.ChangedNs + 3'000'000'000;
        {
            TChecksumCache cache(location);
            cache.Remember(b, id, hash, later);
            TFileIdentity recent = id;
            // In the "recent" row, a's modification time is one second before the reading time. It
            // is too close to be trusted, so a is left out of the saved file.
            recent.ModifiedNs = later - 1'000'000'000;
            cache.Remember(a, damage == "recent" ? recent : id, hash, later);
            cache.Save();
        }
        QByteArray file = ReadAll(location);
        const qsizetype head = qsizetype(std::strlen("VZ-PRUEFSUMMEN 2\n"));
        // Each record is a 4-byte name length, then the name, then 72 fixed bytes, as this test
        // counts them.
        const qsizetype record = 4 + qsizetype(a.size()) + 72; // both names are as long
        // The "recent" row saved only b's record; every other row saved both.
        QCOMPARE(file.size(), damage == "recent" ? head + record : head + 2 * record);
        // Writes a 4-byte length in host byte order over the first record's name length.
        const auto setLength = [&](quint32 length) { std::memcpy(file.data() + head, &length, 4); };
        if (damage == "magic")
            file[3] = 'X';
        else if (damage == "length 0")
            setLength(0);
        else if (damage == "length 5000")
            setLength(5000);
        else if (damage == "length past end")
            setLength(quint32(2 * record));
        else if (damage == "cut")
            file.chop(1);
        else if (damage == "swap")
            file = file.left(head) + file.mid(head + record) + file.mid(head, record);
        else if (damage == "twice")
            file = file.left(head) + file.mid(head, record) + file.mid(head, record);
        if (damage == "fifo") {
            QVERIFY(QFile::remove(location));
            // A named pipe where the cache file should be; the cache must find nothing in it
            // without blocking on it.
            QCOMPARE(::mkfifo(QFile::encodeName(location).constData(), 0600), 0);
        } else {
            WriteAll(location, file);
        }
        TChecksumCache cache(location);
        // Only an intact file says what it holds.
        QCOMPARE(cache.Find(a, id).isEmpty(), !damage.isEmpty());
        // In the "recent" row the file itself is sound, so b is still found there.
        QCOMPARE(cache.Find(b, id).isEmpty(), !damage.isEmpty() && damage != "recent");
    }

    // Saving merges: a file read again keeps only its new record, the others stay.
    void ChecksumCache_Save_NewRecordWinsOthersStay() {
        const QString location = Path(QStringLiteral("cache-merge"));
        TFileIdentity old;
        old.ModifiedNs = old.ChangedNs = 1'000'000'000'000'000'000;
        TFileIdentity changed = old;
        changed.ChangedNs += 1;
        const qint64 later = old.ChangedNs + 3'000'000'000;
        {
            TChecksumCache cache(location);
            // path[3] is the letter after "/m/", so the three checksums are 32 copies of a, b and
            // c.
            for (const char* path : {"/m/a.fit", "/m/b.fit", "/m/c.fit"})
                cache.Remember(path, old, QByteArray(32, path[3]), later);
            cache.Save();
        }
        {
            TChecksumCache cache(location);
            QCOMPARE(cache.Find("/m/c.fit", old), QByteArray(32, 'c'));
            // b read again with a status-change time one nanosecond later, plus a new name; the
            // first two records of the save stay as they were.
            cache.Remember("/m/b.fit", changed, QByteArray(32, 'B'), later);
            cache.Remember("/m/0.fit", old, QByteArray(32, '0'), later);
            cache.Save();
        }
        TChecksumCache cache(location);
        QCOMPARE(cache.Find("/m/0.fit", old), QByteArray(32, '0'));
        QCOMPARE(cache.Find("/m/a.fit", old), QByteArray(32, 'a'));
        // A name keeps only its newest record, so the old identity of b no longer matches.
        QVERIFY(cache.Find("/m/b.fit", old).isEmpty());
        QCOMPARE(cache.Find("/m/b.fit", changed), QByteArray(32, 'B'));
        QCOMPARE(cache.Find("/m/c.fit", old), QByteArray(32, 'c'));
    }

    // Cancelling partway must keep the sessions already stored and mark the summary as cancelled.
    void Import_Cancel_KeepsWhatWasImported() {
        TDiary d(Path(QStringLiteral("cancel.sqlite")));
        const TDiaryAthlete a = d.EnsureAthlete(QStringLiteral("Anna"));
        std::atomic<bool> cancel{false};
        std::vector<std::string> files;
        for (const char* f : {"/run_1hz.fit", "/timer.fit", "/smart.fit", "/devfields.fit"})
            files.push_back(Bytes(FFixtures + f));
        const TImportSummary s = ImportPaths(
            d, a.Id, files, [&](const TImportProgress& p) { cancel = p.Done == 2; }, &cancel);
        QVERIFY(s.Cancelled);
        QCOMPARE(s.Text(),
                 QStringLiteral(
                     "2 Trainings übernommen, 0 schon im Tagebuch, 0 nicht lesbar, abgebrochen"));
        QCOMPARE(d.Sessions(a.Id).size(), std::size_t(2));
    }

    // Account exports: zips in zips, packed sessions inside, and every entry that must not
    // be read, each with its message while the rest goes in. Made with zip and bsdtar.
    void Import_Archive_ReadsGoodEntriesAndRefusesBadOnes() {
        // Builds a nested export plus four archives that must each be refused: encrypted, leading
        // outside, absolute and oversized.
        const QString work = Path(QStringLiteral("archives"));
        QDir().mkpath(work + "/export/activities");
        QDir().mkpath(work + "/inner");
        QFile::copy(FFixtures + "/run_1hz.fit", work + "/export/activities/1.fit");
        QFile::copy(FFixtures + "/timer.fit", work + "/inner/2.fit");
        QFile::copy(FFixtures + "/smart.tcx", work + "/export/activities/3.tcx");
        WriteAll(work + "/export/profile.json", "{}");
        // gzip replaces 3.tcx with 3.tcx.gz, the packed session inside the export.
        QCOMPARE(Run("gzip", {work + "/export/activities/3.tcx"}).Code, 0);
        // The inner archive is written into the export's activities folder, so export.zip ends up
        // holding a zip within a zip.
        QCOMPARE(
            Run("zip", {"-q", "-r", "../export/activities/inner.zip", "."}, work + "/inner").Code,
            0);
        QCOMPARE(Run("zip", {"-q", "-r", "../export.zip", "."}, work + "/export").Code, 0);
        // An encrypted entry, an entry leading out of the archive and an absolute one.
        QFile::copy(FFixtures + "/devfields.fit", work + "/secret.fit");
        // An entry protected with a password.
        QCOMPARE(Run("zip", {"-q", "-P", "geheim", "secret.zip", "secret.fit"}, work).Code, 0);
        // The -s substitution puts ../../ in front of the entry's name, so it points outside
        // wherever the archive is unpacked.
        QCOMPARE(Run("bsdtar",
                     {"-c", "--format", "zip", "-f", "evil.zip", "-s", ",^,../../,", "secret.fit"},
                     work)
                     .Code,
                 0);
        // -P keeps the leading slash, so the entry is stored under an absolute path.
        QCOMPARE(Run("bsdtar",
                     {"-c", "--format", "zip", "-P", "-f", "absolute.zip", work + "/secret.fit"},
                     work)
                     .Code,
                 0);
        // A bomb: 300 MiB of zeros named like a session, a few hundred kilobytes packed.
        {
            QFile big(work + "/bomb.fit");
            QVERIFY(big.open(QIODevice::WriteOnly));
            // Resizing an empty file to 300 MiB fills it with zeros, which compress to almost
            // nothing.
            QVERIFY(big.resize(qint64(300) << 20));
        }
        QCOMPARE(Run("zip", {"-q", "bomb.zip", "bomb.fit"}, work).Code, 0);
        QFile::remove(work + "/bomb.fit");

        TDiary d(Path(QStringLiteral("archives.sqlite")));
        const TDiaryAthlete a = d.EnsureAthlete(QStringLiteral("Anna"));
        const TImportSummary s = ImportPaths(
            d, a.Id,
            {Bytes(work + "/export.zip"), Bytes(work + "/secret.zip"), Bytes(work + "/evil.zip"),
             Bytes(work + "/absolute.zip"), Bytes(work + "/bomb.zip")});
        // Three sessions: 1.fit, the packed 3.tcx.gz and 2.fit inside the inner zip; profile.json
        // is no session.
        QCOMPARE(s.Imported, 3);
        QCOMPARE(d.Sessions(a.Id).size(), std::size_t(3));
        const QString messages = Names(s).join(u'\n');
        QVERIFY2(messages.contains(QStringLiteral("secret.zip/secret.fit\" ist verschlüsselt")),
                 qPrintable(messages));
        QVERIFY2(messages.contains(QStringLiteral("„../../secret.fit“ im Archiv")),
                 qPrintable(messages));
        QVERIFY2(messages.contains(QStringLiteral("zeigt aus dem Archiv hinaus")),
                 qPrintable(messages));
        // Two such messages, one for evil.zip and one for absolute.zip.
        QVERIFY2(messages.count(QStringLiteral("zeigt aus dem Archiv hinaus")) == 2,
                 qPrintable(messages));
        // Either wording is accepted: the size may be caught before unpacking or while unpacking.
        QVERIFY2(messages.contains(
                     QStringLiteral("bomb.zip/bomb.fit\" ist ausgepackt größer als 256 MiB")) ||
                     messages.contains(
                         QStringLiteral("bomb.zip/bomb.fit\" wäre ausgepackt größer als 256 MiB")),
                 qPrintable(messages));
        // The stored name says where in the export the session was.
        QSet<QByteArray> names;
        for (const TStoredSession& st : d.Sessions(a.Id))
            names << st.FileName;
        // The stored name follows the path through both archives to the entry.
        QVERIFY2(names.contains(QFile::encodeName(work) + "/export.zip/activities/inner.zip/2.fit"),
                 names.values().join(' ').constData());
    }

    // An archive of 100000 empty entries must give one refusal that states the count, not one line
    // per file.
    void Import_ArchiveOfManyEmptyFiles_OneLineNotOneHundredThousand() {
        const QString work = Path(QStringLiteral("empty"));
        QDir().mkpath(work + "/e");
        QStringList names;
        for (int i = 0; i < 100000; ++i) {
            // Opening a file for writing creates it empty, and it is closed at the end of each
            // loop pass.
            QFile f(work + QStringLiteral("/e/%1.fit").arg(i));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QCOMPARE(Run("zip", {"-q", "-r", "../empty.zip", "."}, work + "/e").Code, 0);
        // The 100000 loose files go once the archive is made; only the zip is imported.
        QDir(work + "/e").removeRecursively();
        TDiary d(Path(QStringLiteral("empty.sqlite")));
        const TDiaryAthlete a = d.EnsureAthlete(QStringLiteral("Anna"));
        const TImportSummary s = ImportPaths(d, a.Id, {Bytes(work + "/empty.zip")});
        QCOMPARE(s.Imported, 0);
        QCOMPARE(s.Refused.size(), std::size_t(1));
        QVERIFY2(Names(s)[0].contains(QStringLiteral("sind 100000 leere Dateien")),
                 qPrintable(Names(s)[0]));
    }

    // Of the three volumes only WATCH is reported. EMPTY has an Activity folder with no files in
    // it, and STICK has no Activity folder.
    void FindWatches_ActivityFolderOnAVolume() {
        const QString root = Path(QStringLiteral("media"));
        QDir().mkpath(root + "/WATCH/DEVICE/Activity");
        QDir().mkpath(root + "/STICK/Documents");
        QDir().mkpath(root + "/EMPTY/Activity");
        QFile::copy(FFixtures + "/run_1hz.fit", root + "/WATCH/DEVICE/Activity/1.fit");
        const std::vector<TWatch> w =
            FindWatches({root + "/WATCH", root + "/STICK", root + "/EMPTY"});
        QCOMPARE(w.size(), std::size_t(1));
        QCOMPARE(w[0].Activities, Bytes(root + "/WATCH/DEVICE/Activity"));
    }
};

// A test main without a GUI, since these tests need no windows.
QTEST_GUILESS_MAIN(TestDiary)
#include "test_diary.moc"
