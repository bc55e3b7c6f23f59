// SPDX-License-Identifier: GPL-3.0-or-later
// One file on purpose: every row shares the generated recordings and the private server.
// The training diary, each figure beside one of its own kind, rounds interleaved so that a
// busy moment of the shared machine hits each alike, medians, the machine's load beside them:
// - importing 1,000 one-hour 1 Hz FIT recordings with the companion into an empty diary file
//   (originals kept, every session its own committed transaction, on the disk at the end),
//   against its floor: copying the same files into one folder and syncing the file system;
//   beside them the FIT SDK decoding the same files in one node process;
// - the same import again, every file a duplicate;
// - the same import into a PostgreSQL 15 server over its local socket (a private one, as the
//   tests start it, here with fsync on as a club's server runs);
// - the import's peak memory with ten times as many files;
// - one athlete's year from a diary of 1.46 million sessions (200 athletes, 10 years, two a
//   day), on both engines.
// A quick run: bench_diary [FILES [ROUNDS [ATHLETES]]], or VZ_BENCH_FILES, VZ_BENCH_ROUNDS
// and VZ_BENCH_ATHLETES; defaults 1000, 3 and 200.
#include "bench/BenchUtil.h"
#include "diary/Diary.h"
#include "sessions/FitProfile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A FIT activity as a watch writes it: file id, timer events, one record a second with
// position, distance, speed, altitude, cadence and heart rate, then lap, session and activity.
class TFitWriter {
public:
    struct TField {
        std::uint8_t Number, Size, Type;
    };
    void Define(std::uint8_t local, std::uint16_t global, std::initializer_list<TField> fields) {
        FData.push_back(char(0x40 | local));
        FData.push_back(0);
        FData.push_back(0); // little-endian
        Put(global, 2);
        FData.push_back(char(fields.size()));
        for (const TField& f : fields) {
            FData.push_back(char(f.Number));
            FData.push_back(char(f.Size));
            FData.push_back(char(f.Type));
        }
    }
    void Message(std::uint8_t local) { FData.push_back(char(local)); }
    void Put(std::uint64_t v, int size) {
        for (int i = 0; i < size; ++i)
            FData.push_back(char(v >> (8 * i)));
    }
    // Header (14 bytes, with its CRC), data and the file's CRC.
    std::string File() const {
        std::string b;
        b.push_back(14);
        b.push_back(0x20);
        const auto put = [&b](std::uint64_t v, int size) {
            for (int i = 0; i < size; ++i)
                b.push_back(char(v >> (8 * i)));
        };
        put(2132, 2);
        put(FData.size(), 4);
        b += ".FIT";
        const auto crc = [&b] {
            return sessions::fit::Crc(0, reinterpret_cast<const std::uint8_t*>(b.data()), b.size());
        };
        put(crc(), 2);
        b += FData;
        put(crc(), 2);
        return b;
    }

private:
    std::string FData;
};

// Recording number index: an hour at 1 Hz, a day after the one before, its heart rate
// wandering through every band a little differently each time.
std::string HourRun(int index) {
    using namespace sessions::fit;
    const std::uint32_t start = 1000000000u + std::uint32_t(index) * 86400u; // FIT seconds
    const int seconds = 3600;
    TFitWriter w;
    w.Define(0, MesgFileId,
             {{0, 1, Enum}, {1, 2, Uint16}, {2, 2, Uint16}, {3, 4, Uint32z}, {4, 4, Uint32}});
    w.Message(0);
    w.Put(4, 1); // activity
    w.Put(255, 2);
    w.Put(1, 2);
    w.Put(4242, 4);
    w.Put(start, 4);
    w.Define(1, MesgEvent, {{253, 4, Uint32}, {0, 1, Enum}, {1, 1, Enum}});
    const auto timer = [&](std::uint32_t t, int type) {
        w.Message(1);
        w.Put(t, 4);
        w.Put(0, 1); // timer
        w.Put(std::uint64_t(type), 1);
    };
    timer(start, 0);
    w.Define(2, MesgRecord,
             {{253, 4, Uint32},
              {0, 4, Sint32},
              {1, 4, Sint32},
              {5, 4, Uint32},
              {6, 2, Uint16},
              {2, 2, Uint16},
              {4, 1, Uint8},
              {3, 1, Uint8}});
    const double semicircles = 2147483648.0 / 180;
    for (int i = 0; i < seconds; ++i) {
        const double base = 100 + std::min(i, 900) / 900.0 * 60 + index % 11;
        const int surge = (i / 240) % 3 == 2 ? 20 : 0;
        const int hr = int(std::lround(base + surge + 8 * std::sin(i / (37.0 + index % 7))));
        w.Message(2);
        w.Put(start + std::uint32_t(i), 4);
        w.Put(std::uint32_t(std::int32_t(std::lround((52.5 + i * 1e-5) * semicircles))), 4);
        w.Put(std::uint32_t(std::int32_t(std::lround((13.4 + i * 1e-5) * semicircles))), 4);
        w.Put(std::uint32_t(i * 280), 4);                          // distance, cm
        w.Put(2800, 2);                                            // speed, mm/s
        w.Put(std::uint32_t((40 + (i % 50) / 10.0 + 500) * 5), 2); // altitude
        w.Put(85, 1);
        w.Put(std::uint64_t(hr), 1);
    }
    const std::uint32_t end = start + seconds - 1;
    timer(end, 4); // stop all
    const std::uint32_t elapsedMs = (seconds - 1) * 1000u;
    w.Define(3, MesgLap,
             {{253, 4, Uint32},
              {2, 4, Uint32},
              {7, 4, Uint32},
              {8, 4, Uint32},
              {0, 1, Enum},
              {1, 1, Enum}});
    w.Message(3);
    for (std::uint64_t v : {std::uint64_t(end), std::uint64_t(start), std::uint64_t(elapsedMs),
                            std::uint64_t(elapsedMs)})
        w.Put(v, 4);
    w.Put(9, 1); // lap
    w.Put(1, 1); // stop
    w.Define(4, MesgSession,
             {{253, 4, Uint32},
              {2, 4, Uint32},
              {7, 4, Uint32},
              {8, 4, Uint32},
              {5, 1, Enum},
              {6, 1, Enum},
              {0, 1, Enum},
              {1, 1, Enum},
              {25, 2, Uint16},
              {26, 2, Uint16}});
    w.Message(4);
    for (std::uint64_t v : {std::uint64_t(end), std::uint64_t(start), std::uint64_t(elapsedMs),
                            std::uint64_t(elapsedMs)})
        w.Put(v, 4);
    w.Put(1, 1); // running
    w.Put(0, 1); // generic
    w.Put(8, 1); // session
    w.Put(1, 1); // stop
    w.Put(0, 2);
    w.Put(1, 2);
    w.Define(5, 34,
             {{253, 4, Uint32},
              {0, 4, Uint32},
              {1, 2, Uint16},
              {2, 1, Enum},
              {3, 1, Enum},
              {4, 1, Enum}});
    w.Message(5);
    w.Put(end, 4);
    w.Put(elapsedMs, 4);
    w.Put(1, 2);
    w.Put(0, 1);  // manual
    w.Put(26, 1); // activity
    w.Put(1, 1);  // stop
    return w.File();
}

// Writes count recordings (numbers first … first + count − 1) into folder; their paths.
std::vector<std::string> WriteRuns(const std::string& folder, int first, int count) {
    fs::create_directories(folder);
    std::vector<std::string> paths;
    for (int i = first; i < first + count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/lauf-%05d.fit", i);
        paths.push_back(folder + name);
        std::ofstream(paths.back(), std::ios::binary) << HourRun(i);
    }
    return paths;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The floor: the files copied into one folder, the file system synced.
double CopyAndSync(const std::vector<std::string>& files, const std::string& target) {
    fs::remove_all(target);
    fs::create_directories(target);
    const auto t0 = std::chrono::steady_clock::now();
    for (const std::string& f : files)
        fs::copy_file(f, target + "/" + fs::path(f).filename().string());
    const int fd = ::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::syncfs(fd) != 0)
        std::perror("syncfs");
    if (fd >= 0)
        ::close(fd);
    return Seconds(t0);
}

void RemoveDiary(const std::string& path) {
    for (const char* end : {"", "-wal", "-shm", "-journal"})
        fs::remove(path + end);
}

qint64 SessionCount(const QString& location) {
    diary::TDiary d(location, diary::TUpgrade::Never);
    QSqlQuery q = d.Database().Run(QStringLiteral("SELECT count(*) FROM sessions"));
    return q.next() ? q.value(0).toLongLong() : -1;
}

// The private server the tests use, as pg-server.sh started it.
struct TServer {
    std::string State, Socket;
    bool Running = false;

    QString Url(const QString& database) const {
        return QStringLiteral("postgresql://verwalter@/%1?host=%2")
            .arg(database,
                 QString::fromUtf8(QUrl::toPercentEncoding(QString::fromStdString(Socket))));
    }

    // A new, empty database; the diary's schema made by the companion, as a club does it.
    bool Fresh(const QString& database) const {
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), "admin");
            db.setHostName(QString::fromStdString(Socket));
            db.setUserName(QStringLiteral("verwalter"));
            db.setDatabaseName(QStringLiteral("postgres"));
            db.setConnectOptions(QStringLiteral("options=--client_min_messages=warning"));
            if (db.open()) {
                QSqlQuery q(db);
                ok = q.exec("DROP DATABASE IF EXISTS " + database + " WITH (FORCE)") &&
                     q.exec("CREATE DATABASE " + database);
                if (!ok)
                    std::fprintf(stderr, "server: %s\n", qPrintable(q.lastError().text()));
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("admin"));
        long kib = 0;
        bool upgraded = false;
        if (ok)
            bench::RunProcess({PULSZONEN, "--diary", Url(database).toStdString(), "--upgrade"}, kib,
                              &upgraded);
        return upgraded;
    }
};

TServer StartServer(const std::string& work) {
    TServer s;
    s.State = work + "/pg-server.state";
    // fsync on: a commit is on the server's disk before the server says so.
    if (std::system(
            ("VZ_PG_FSYNC=on bash " PG_SERVER_SH " start " + s.State + " >/dev/null").c_str()) != 0)
        return s;
    std::ifstream state(s.State);
    for (std::string line; std::getline(state, line);) {
        if (line.rfind("PG_SOCKET=", 0) == 0)
            s.Socket = line.substr(10);
        if (line.rfind("PGPASSFILE=", 0) == 0)
            ::setenv("PGPASSFILE", line.substr(11).c_str(), 1);
    }
    s.Running = !s.Socket.empty();
    return s;
}

// A year of one athlete from a diary of athletes × 10 years × 2 sessions a day. The rows
// are made by the database itself in one statement and one transaction: each a copy of a
// real one-hour session (its histogram and its legs; its curve cut to 64 points and the
// original file left out, which for 1.46 million would fill 36 and 120 GB), the athletes'
// sessions interleaved by time as a diary fills day by day.
struct TYear {
    double MakeSeconds = 0;
    qint64 Rows = 0;
    double MedianMs = 0, MaxMs = 0;
    std::size_t PerYear = 0;
};

TYear YearOfOneAthlete(const QString& location, bool server, int athletes,
                       const std::string& recording) {
    TYear y;
    diary::TDiary d(location);
    diary::TDatabase& db = d.Database();
    std::ifstream in(recording, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    qint64 templateId = 0;
    d.Store(d.EnsureAthlete(QStringLiteral("Vorlage")).Id, QByteArray::fromStdString(bytes),
            "vorlage.fit", &templateId);
    {
        QSqlQuery q = db.Run(QStringLiteral("SELECT curve FROM sessions WHERE id = :id"),
                             {{":id", templateId}});
        q.next();
        std::vector<sessions::TCurvePoint> curve = diary::DecodeCurve(q.value(0).toByteArray());
        std::vector<sessions::TCurvePoint> shorter;
        for (std::size_t i = 0; i < curve.size(); i += std::max<std::size_t>(1, curve.size() / 64))
            shorter.push_back(curve[i]);
        db.Run(QStringLiteral("UPDATE sessions SET curve = :c WHERE id = :id"),
               {{":c", diary::EncodeCurve(shorter)}, {":id", templateId}});
    }
    const qint64 base = QDateTime(QDate(2016, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    const int days = 3650;
    const auto t0 = std::chrono::steady_clock::now();
    db.BeginWrite(0);
    db.Run(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT CAST(1 AS BIGINT) UNION ALL SELECT i + 1 "
                          "FROM n WHERE i < :count) INSERT INTO athletes (squad, name, gender) "
                          "SELECT 'Synthetisch', 'Sportler ' || i, i % 2 FROM n"),
           {{":count", athletes}});
    const QString hash = server ? QStringLiteral("convert_to(a.id || '-' || n.i, 'UTF8')")
                                : QStringLiteral("CAST(a.id || '-' || n.i AS BLOB)");
    db.Run(QStringLiteral(
               "WITH RECURSIVE n(i) AS (SELECT CAST(0 AS BIGINT) UNION ALL SELECT i + 1 FROM n "
               "WHERE i < :last) INSERT INTO sessions (athlete_id, start_ms, utc_offset_s, sport, "
               "moving_ms, paused_ms, no_hr_ms, max_hr, samples, skipped_samples, histogram, "
               "curve, file_name, format, device, sha256, imported_ms, sub_sport, legs, "
               "truncated_after_ms, curve_format) SELECT a.id, :base + (n.i / 2) * 86400000 + "
               "(n.i % 2) * 36000000 + 25200000 + a.id * 60000, t.utc_offset_s, t.sport, "
               "t.moving_ms, t.paused_ms, t.no_hr_ms, t.max_hr, t.samples, t.skipped_samples, "
               "t.histogram, t.curve, t.file_name, t.format, t.device, %1, t.imported_ms, "
               "t.sub_sport, t.legs, t.truncated_after_ms, t.curve_format FROM n CROSS JOIN "
               "athletes a CROSS JOIN sessions t WHERE t.id = :t AND a.squad = 'Synthetisch' "
               "ORDER BY n.i, a.id")
               .arg(hash),
           {{":last", 2 * days - 1}, {":base", base}, {":t", templateId}});
    db.Commit();
    if (server) // what the server's autovacuum does after so many new rows
        db.Run(QStringLiteral("VACUUM ANALYZE"));
    else
        db.Run(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    y.MakeSeconds = Seconds(t0);
    QSqlQuery count = db.Run(QStringLiteral("SELECT count(*) FROM sessions"));
    y.Rows = count.next() ? count.value(0).toLongLong() : 0;

    QSqlQuery first = db.Run(QStringLiteral("SELECT min(id) FROM athletes WHERE squad = "
                                            "'Synthetisch'"));
    const qint64 firstAthlete = first.next() ? first.value(0).toLongLong() : 0;
    std::mt19937 random(31);
    std::vector<double> ms;
    for (int i = 0; i < 120; ++i) {
        const qint64 athlete = firstAthlete + qint64(random() % unsigned(athletes));
        const int year = 2016 + int(random() % 10);
        const qint64 from = QDateTime(QDate(year, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        const qint64 to =
            QDateTime(QDate(year + 1, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        const auto q0 = std::chrono::steady_clock::now();
        const std::vector<diary::TStoredSession> found = d.Sessions(athlete, from, to);
        const double took = Seconds(q0) * 1e3;
        if (i >= 20) // the first ones warm the caches
            ms.push_back(took);
        y.PerYear = found.size();
    }
    y.MedianMs = bench::Median(ms);
    y.MaxMs = *std::max_element(ms.begin(), ms.end());
    return y;
}

int Setting(int argc, char** argv, int index, const char* variable, int fallback) {
    if (argc > index)
        return std::max(1, std::atoi(argv[index]));
    if (const char* v = std::getenv(variable))
        return std::max(1, std::atoi(v));
    return fallback;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = Setting(argc, argv, 1, "VZ_BENCH_FILES", 1000);
    const int rounds = Setting(argc, argv, 2, "VZ_BENCH_ROUNDS", 3);
    const int athletes = Setting(argc, argv, 3, "VZ_BENCH_ATHLETES", 200);
    const std::string work = "/tmp/vz_diary_bench";
    fs::remove_all(work);
    fs::create_directories(work);
    // The companion's cache of checksums starts empty with each run, not with what earlier
    // runs of this benchmark (ten thousand files among them) left in the user's cache.
    ::setenv("XDG_CACHE_HOME", (work + "/cache").c_str(), 1);
    const std::vector<std::string> files = WriteRuns(work + "/runs", 0, count);
    const double megabytes = double(fs::file_size(files[0])) * count / 1e6;
    std::printf("%d one-hour 1 Hz FIT recordings, %.1f MB\n", count, megabytes);

    const std::string tool = std::string(FIT_NODE_DIR) + "/fit_tool.mjs";
    const bool sdk = std::system("bash " FITSDK_SH " " FIT_NODE_DIR " >/dev/null 2>&1") == 0;
    if (!sdk)
        std::printf("node or the FIT SDK is missing: no row for it\n");
    const TServer server = StartServer(work);
    if (!server.Running)
        std::printf("no PostgreSQL server could be started: no rows for it\n");

    const std::string diaryFile = work + "/tagebuch.sqlite";
    const auto import = [&](const std::string& location, const std::string& folder, long& kib) {
        return bench::RunProcess(
            {PULSZONEN, "--diary", location, "--import", folder, "--athlete", "Bench"}, kib);
    };
    std::vector<double> first, again, floor, node, onServer;
    long peakKiB = 0, serverPeakKiB = 0;
    bool complete = true;
    for (int r = 0; r < rounds; ++r) {
        floor.push_back(CopyAndSync(files, work + "/copy"));
        fs::remove_all(work + "/copy");

        RemoveDiary(diaryFile);
        long kib = 0;
        first.push_back(import(diaryFile, work + "/runs", kib));
        peakKiB = std::max(peakKiB, kib);
        complete = complete && SessionCount(QString::fromStdString(diaryFile)) == count;
        again.push_back(import(diaryFile, work + "/runs", kib));
        complete = complete && SessionCount(QString::fromStdString(diaryFile)) == count;

        if (server.Running && server.Fresh(QStringLiteral("bench_import"))) {
            const std::string url = server.Url(QStringLiteral("bench_import")).toStdString();
            onServer.push_back(import(url, work + "/runs", kib));
            serverPeakKiB = std::max(serverPeakKiB, kib);
            complete = complete && SessionCount(QString::fromStdString(url)) == count;
        }
        if (sdk) {
            std::vector<std::string> command{"node", tool, "time", "1"};
            command.insert(command.end(), files.begin(), files.end());
            node.push_back(bench::RunProcess(command, kib));
        }
    }
    RemoveDiary(diaryFile);
    if (!complete)
        std::printf("AN IMPORT DID NOT STORE EVERY RECORDING: the figures below are void\n");

    bench::PrintLoad();
    std::printf("median of %d interleaved rounds, whole processes\n", rounds);
    const double a = bench::Median(first), b = bench::Median(floor);
    bench::Report("import into an empty diary file", a, "copy + sync", b);
    std::printf("%-44s %10.0f files/s, %.0f MB/s, peak %ld KiB; goal: ratio at most 2\n", "",
                count / a, megabytes / a, peakKiB);
    bench::Report("the same import again (all duplicates)", bench::Median(again), "first import",
                  a);
    std::printf("%-44s goal: ratio under 0.1\n", "");
    if (!node.empty()) {
        const double n = bench::Median(node);
        std::printf("%-44s %10.3f ms   %.0f files/s; our import decodes and stores %.1f× as "
                    "fast\n",
                    "FIT SDK decoding them in one node process", n * 1e3, count / n, n / a);
    }
    if (!onServer.empty()) {
        bench::Report("import into PostgreSQL (local socket)", bench::Median(onServer),
                      "into the diary file", a);
        std::printf("%-44s peak %ld KiB; goal: ratio at most 3\n", "", serverPeakKiB);
    }

    // Peak memory with ten times as many files.
    {
        const std::string many = work + "/many", manyDiary = work + "/viele.sqlite";
        WriteRuns(many, 0, 10 * count);
        long kib = 0;
        const double seconds = import(manyDiary, many, kib);
        const bool all = SessionCount(QString::fromStdString(manyDiary)) == 10 * count;
        RemoveDiary(manyDiary);
        fs::remove_all(many);
        std::printf("%-44s %10ld KiB   %d files: %ld KiB   ratio %.2f (%.1f s%s); goal at most "
                    "1.2\n",
                    ("peak memory, " + std::to_string(10 * count) + " files").c_str(), kib, count,
                    peakKiB, double(kib) / double(std::max(1L, peakKiB)), seconds,
                    all ? "" : ", NOT ALL STORED");
    }

    // One athlete's year.
    const std::string recording = files[0];
    {
        const std::string yearDiary = work + "/jahre.sqlite";
        const TYear y =
            YearOfOneAthlete(QString::fromStdString(yearDiary), false, athletes, recording);
        std::printf("one athlete's year (%zu sessions) from %lld rows, diary file: median %.2f ms, "
                    "slowest %.2f ms (rows made in %.1f s, %.0f MB); goal under 5 ms\n",
                    y.PerYear, (long long)y.Rows, y.MedianMs, y.MaxMs, y.MakeSeconds,
                    double(fs::file_size(yearDiary)) / 1e6);
        RemoveDiary(yearDiary);
    }
    if (server.Running && server.Fresh(QStringLiteral("bench_year"))) {
        const TYear y =
            YearOfOneAthlete(server.Url(QStringLiteral("bench_year")), true, athletes, recording);
        std::printf("one athlete's year (%zu sessions) from %lld rows, PostgreSQL: median %.2f ms, "
                    "slowest %.2f ms (rows made in %.1f s); goal under 5 ms\n",
                    y.PerYear, (long long)y.Rows, y.MedianMs, y.MaxMs, y.MakeSeconds);
    }
    bench::PrintLoad();
    if (server.Running &&
        std::system(("bash " PG_SERVER_SH " stop " + server.State + " >/dev/null").c_str()) != 0)
        std::fprintf(stderr, "the server did not stop\n");
    fs::remove_all(work);
    return 0;
}
