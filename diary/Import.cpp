// SPDX-License-Identifier: GPL-3.0-or-later
#include "diary/Import.h"

#include "diary/Archive.h"
#include "diary/ChecksumCache.h"
#include "platform/Files.h"
#include "sessions/Input.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <QStorageInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <future>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace diary {

namespace {

// A single recording larger than this is not a session; the bound keeps memory in check.
constexpr qint64 MaxFileBytes = MaxEntryBytes;

std::string SystemError(int error) {
    return platform::SystemErrorText(error).toStdString();
}

// A file to import, as the folder's listing found it.
struct TFoundFile {
    std::string Path;
    TFileIdentity Id;
};

// The files under a folder, sorted so that an import runs the same way every time. Names
// are bytes: a name that is not UTF-8 is found and stored as it is.
void Walk(const std::string& folder, std::vector<TFoundFile>& files, std::vector<TRefused>& refused,
          int depth) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        const int e = errno;
        refused.push_back({folder, "Ordner \"" + folder +
                                       "\" kann nicht gelesen werden: " + SystemError(e) + "."});
        return;
    }
    struct TFound {
        std::string Path;
        bool Folder;
        TFileIdentity Id;
        bool operator<(const TFound& o) const { return Path < o.Path; }
    };
    std::vector<TFound> entries;
    const int dirFd = ::dirfd(dir);
    while (const dirent* d = ::readdir(dir)) {
        const std::string n = d->d_name;
        if (n == "." || n == "..")
            continue;
        const std::string path = folder + (folder.ends_with('/') ? "" : "/") + n;
        struct stat st {};
        // Links are not followed: a loop of links must not walk forever. Looked up in the
        // open folder, not along the whole path again.
        if (::fstatat(dirFd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            entries.push_back({path, true, {}});
        else if (S_ISREG(st.st_mode) && LooksLikeSessionName(n))
            entries.push_back({path, false, TFileIdentity::Of(st)});
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end());
    for (TFound& e : entries) {
        if (!e.Folder)
            files.push_back({std::move(e.Path), e.Id});
        else if (depth < 64)
            Walk(e.Path, files, refused, depth + 1);
    }
}

qint64 NowNs() {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The whole file, bounded; throws ESessionError with the system's reason. id says what the
// file was when it was opened, and openedNs when that was; 0 where its file system's times
// do not show every change.
QByteArray ReadWhole(const std::string& path, TFileIdentity& id, qint64& openedNs) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw sessions::ESessionError(
            sessions::FileMessage(path, "kann nicht geöffnet werden: " + SystemError(errno)));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw sessions::ESessionError(sessions::FileMessage(path, "ist keine gewöhnliche Datei"));
    }
    id = TFileIdentity::Of(st);
    openedNs = TimesShowEveryChange(fd) ? NowNs() : 0;
    const auto tooLarge = [&] {
        ::close(fd);
        return sessions::ESessionError(
            sessions::FileMessage(path, "ist größer als " + std::to_string(MaxFileBytes >> 20) +
                                            " MiB und damit keine Aufzeichnung"));
    };
    if (st.st_size > MaxFileBytes)
        throw tooLarge();
    // Read straight into its place; a file that grows meanwhile is read to its new end.
    QByteArray bytes(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype size = 0;
    for (;;) {
        if (size == bytes.size()) {
            if (size > MaxFileBytes)
                throw tooLarge();
            bytes.resize(std::min<qsizetype>(2 * size + 65536, MaxFileBytes + 1));
        }
        const ssize_t n = ::read(fd, bytes.data() + size, std::size_t(bytes.size() - size));
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int e = errno;
            ::close(fd);
            throw sessions::ESessionError(
                sessions::FileMessage(path, "kann nicht gelesen werden: " + SystemError(e)));
        }
        size += n;
    }
    ::close(fd);
    if (size > MaxFileBytes)
        throw tooLarge();
    bytes.truncate(size);
    return bytes;
}

// What the reading thread made of one file or archive entry.
struct TRead {
    enum class TKind { Session, Duplicate, Unreadable, Archive } Kind = TKind::Unreadable;
    std::string Name;
    std::string Message; // why it is unreadable
    TPreparedSession Session;
    QByteArray Hash;     // of the bytes, once taken
    TFileIdentity Id;    // of a file on disk, as it was opened
    qint64 OpenedNs = 0; // when; 0 for an archive's entry, or where times are unreliable
};

using TJob = std::packaged_task<TRead()>;

// Threads beside the import's that read, check and judge the next recordings, while the
// import's thread stores those before them in the order they were found: an import takes
// about as long as the slower side. Where no thread can be started, the jobs run where they
// are posted.
class TReader {
public:
    TReader() {
        // Two, even on two cores: while one waits for a file, the other reads on.
        const int n = std::clamp(QThread::idealThreadCount(), 1, 2);
        try {
            for (int i = 0; i < n; ++i)
                FThreads.emplace_back([this] { Loop(); });
        } catch (const std::system_error&) {
        }
    }
    ~TReader() {
        {
            const std::lock_guard lock(FMutex);
            FStop = true;
            FJobs.clear(); // what was not begun is not needed any more
        }
        FWake.notify_all();
        for (std::thread& t : FThreads)
            t.join();
    }
    std::future<TRead> Post(std::function<TRead()> job) {
        TJob task(std::move(job));
        std::future<TRead> result = task.get_future();
        if (FThreads.empty()) {
            task();
            return result;
        }
        {
            const std::lock_guard lock(FMutex);
            FJobs.push_back(std::move(task));
        }
        FWake.notify_one();
        return result;
    }

private:
    void Loop() {
        for (;;) {
            TJob job;
            {
                std::unique_lock lock(FMutex);
                FWake.wait(lock, [this] { return FStop || !FJobs.empty(); });
                if (FJobs.empty())
                    return;
                job = std::move(FJobs.front());
                FJobs.pop_front();
            }
            job();
        }
    }

    std::mutex FMutex;
    std::condition_variable FWake;
    std::deque<TJob> FJobs;
    bool FStop = false;
    std::vector<std::thread> FThreads;
};

// Files and entries read ahead of the one being stored: enough to keep both threads busy,
// few enough that memory does not grow with the import.
constexpr std::size_t ReadAhead = 16;
constexpr qint64 ReadAheadBytes = qint64{64} << 20;
// A batch of sessions in one transaction ends at whichever comes first.
constexpr qint64 BatchSessions = 32;
constexpr qint64 BatchBytes = qint64{8} << 20;
constexpr qint64 BatchMs = 200;

class TRun : public TArchiveVisitor {
public:
    TRun(TDiary& diary, qint64 athlete, const TProgressCallback& progress,
         const std::atomic<bool>* cancel)
        : FDiary(diary), FAthlete(athlete), FProgress(progress), FCancel(cancel) {
        // Originals already there are found by their checksum without reading them, on the
        // reading threads; whatever is stored meanwhile is looked for again when storing.
        try {
            for (QByteArray& h : diary.OriginalChecksums(athlete))
                FKnown.insert(std::move(h));
        } catch (const EDiaryError& e) {
            Summary.Failure = e.Message();
        }
    }

    TImportSummary Summary;
    TImportProgress Progress;

    // Once seen, a cancel holds for the rest of the import.
    bool Cancelled() override {
        if (!Summary.Failure.isEmpty() || Summary.Cancelled)
            return true;
        if (FCancel && FCancel->load()) {
            Summary.Cancelled = true;
            return true;
        }
        return false;
    }

    // An archive's entry, read on this thread from the archive's stream.
    void Entry(const std::string& name, const QByteArray& bytes) override {
        if (Cancelled())
            return;
        Post(FEntries, qint64(bytes.size()), [this, name, bytes] {
            TRead r;
            Check(r, name, bytes);
            return r;
        });
        Drain(FEntries, ReadAhead);
    }

    void Refused(const std::string& name, const std::string& message) override {
        Summary.Refused.push_back({name, message});
    }

    void Unreadable(const std::string& name, const std::string& message) {
        ++Summary.Unreadable;
        Summary.Refused.push_back({name, message});
    }

    // A file found on disk, as its folder's listing or a look at it found it.
    void File(const std::string& path, const TFileIdentity& id) {
        if (Cancelled())
            return;
        // Unchanged since an import read it, and its bytes are in the diary: nothing to read.
        // It takes its turn after the files before it all the same.
        if (const QByteArray hash = FChecksums.Find(TChecksumCache::Absolute(path), id);
            !hash.isEmpty() && FKnown.contains(hash)) {
            TPending known;
            known.Known.emplace();
            known.Known->Kind = TRead::TKind::Duplicate;
            known.Known->Name = path;
            FFiles.push_back(std::move(known));
            Drain(FFiles, ReadAhead);
            return;
        }
        Post(FFiles, id.Size, [this, path] {
            TRead r;
            QByteArray bytes;
            try {
                bytes = ReadWhole(path, r.Id, r.OpenedNs);
            } catch (const sessions::ESessionError& e) {
                r.Kind = TRead::TKind::Unreadable;
                r.Name = path;
                r.Message = e.Message().toStdString();
                return r;
            }
            r.Name = path;
            if (LooksLikeArchive(bytes.left(512), path)) {
                r.Kind = TRead::TKind::Archive;
                r.OpenedNs = 0; // an archive's entries have no identity of their own
                return r;
            }
            Check(r, path, bytes);
            return r;
        });
        Drain(FFiles, ReadAhead);
    }

    // Keeps what this import learnt of the files' checksums for the next one.
    void SaveChecksums() { FChecksums.Save(); }
    void ReserveChecksums(std::size_t files, std::size_t pathBytes) {
        FChecksums.Reserve(files, pathBytes);
    }

    ~TRun() override {
        // Left by an exception: what is not committed is not reported either.
        FDiary.Database().Rollback();
    }

    // Stores what is still read ahead and commits it.
    void Finish() {
        Drain(FFiles, 0);
        CommitOrFail();
        FCheckpoints.Stop();
    }

private:
    struct TPending {
        std::future<TRead> Result; // from a reading thread, unless it is Known
        qint64 Bytes = 0;
        std::optional<TRead> Known;
    };

    // Runs on a reading thread: the checksum, then the recording unless it is known.
    void Check(TRead& r, const std::string& name, const QByteArray& bytes) const {
        r.Name = name;
        try {
            r.Hash = TDiary::Checksum(bytes);
            if (FKnown.contains(r.Hash)) {
                r.Kind = TRead::TKind::Duplicate;
                return;
            }
            r.Session = TDiary::Prepare(bytes, QByteArray::fromStdString(name), r.Hash);
            r.Kind = TRead::TKind::Session;
        } catch (const sessions::ESessionError& e) {
            r.Kind = TRead::TKind::Unreadable;
            r.Message = e.Message().toStdString();
        } catch (const EDiaryError& e) {
            r.Kind = TRead::TKind::Unreadable;
            r.Message = e.Message().toStdString();
        }
    }

    void Post(std::deque<TPending>& queue, qint64 bytes, std::function<TRead()> job) {
        queue.push_back({FReader.Post(std::move(job)), bytes, std::nullopt});
        FReadAheadBytes += bytes;
    }

    // Stores the oldest results until at most keep are left and their bytes are bounded.
    void Drain(std::deque<TPending>& queue, std::size_t keep) {
        while (queue.size() > keep || (!queue.empty() && FReadAheadBytes > ReadAheadBytes)) {
            std::future<TRead>& next = queue.front().Result;
            if (!queue.front().Known && FDiary.Database().InTransaction()) {
                // The diary is not held for a slow file: the batch ends when its time is up.
                const qint64 left = BatchMs - FBatchTimer.elapsed();
                if (left <= 0 ||
                    next.wait_for(std::chrono::milliseconds(left)) != std::future_status::ready)
                    CommitOrFail();
            }
            TRead r = queue.front().Known ? std::move(*queue.front().Known) : next.get();
            FReadAheadBytes -= queue.front().Bytes;
            queue.pop_front();
            Handle(r, &queue == &FFiles);
        }
    }

    void Handle(TRead& r, bool file) {
        Progress.Current = r.Name;
        if (FProgress)
            FProgress(Progress);
        if (!Cancelled()) {
            switch (r.Kind) {
            case TRead::TKind::Unreadable:
                Unreadable(r.Name, r.Message);
                break;
            case TRead::TKind::Duplicate:
                ++Summary.Duplicates;
                break;
            case TRead::TKind::Archive:
                CommitOrFail();
                // Read as a stream on this thread, its entries judged on the reading ones;
                // they are stored before the files after the archive.
                ReadArchiveFile(r.Name, r.Name, *this);
                Drain(FEntries, 0);
                break;
            case TRead::TKind::Session:
                Store(r);
                break;
            }
        }
        if (file && r.OpenedNs != 0 && !r.Hash.isEmpty())
            FChecksums.Remember(TChecksumCache::Absolute(r.Name), r.Id, r.Hash, r.OpenedNs);
        if (file)
            ++Progress.Done;
    }

    // Sessions are stored a few at a time in one transaction, which saves the server the
    // round trips and the disk the waits of a commit for each; they count as imported once
    // committed. A crash or a lost server loses at most the open batch, which was never
    // reported.
    void Store(const TRead& r) {
        try {
            TDatabase& db = FDiary.Database();
            if (!db.InTransaction()) {
                db.BeginWrite(FAthlete);
                FBatchTimer.start();
            }
            if (FDiary.Store(FAthlete, r.Session) == TStoreResult::Stored) {
                ++FBatchSessions;
                FBatchBytes += r.Session.Bytes.size() + r.Session.Curve.size();
            } else {
                ++Summary.Duplicates;
            }
            if (FBatchSessions >= BatchSessions || FBatchBytes >= BatchBytes ||
                FBatchTimer.elapsed() >= BatchMs)
                Commit();
        } catch (const EDiaryError& e) {
            Failed(e);
        }
    }

    void CommitOrFail() {
        try {
            Commit();
        } catch (const EDiaryError& e) {
            Failed(e);
        }
    }

    // The diary failed: the import stops, and the batch it rolled back is not counted.
    void Failed(const EDiaryError& e) {
        Summary.Failure = e.Message();
        FBatchSessions = 0;
        FBatchBytes = 0;
    }

    void Commit() {
        TDatabase& db = FDiary.Database();
        if (!db.InTransaction())
            return;
        db.Commit();
        Summary.Imported += FBatchSessions;
        FCheckpoints.Committed(FBatchBytes);
        FBatchSessions = 0;
        FBatchBytes = 0;
    }

    TDiary& FDiary;
    qint64 FAthlete;
    const TProgressCallback& FProgress;
    const std::atomic<bool>* FCancel;
    QSet<QByteArray> FKnown; // only read once the reading threads run
    TChecksumCache FChecksums{TChecksumCache::DefaultLocation()};
    std::deque<TPending> FFiles, FEntries;
    qint64 FReadAheadBytes = 0;
    qint64 FBatchSessions = 0, FBatchBytes = 0;
    QElapsedTimer FBatchTimer;
    TBackgroundCheckpoints FCheckpoints{FDiary.Database()};
    TReader FReader; // last: stopped before what its jobs use is gone
};

} // namespace

QString TImportSummary::Text() const {
    QString text =
        QStringLiteral("%1 %2 übernommen, %3 schon im Tagebuch, %4 nicht lesbar")
            .arg(Imported)
            .arg(Imported == 1 ? QStringLiteral("Training") : QStringLiteral("Trainings"))
            .arg(Duplicates)
            .arg(Unreadable);
    if (Cancelled)
        text += QStringLiteral(", abgebrochen");
    return text;
}

TImportSummary ImportPaths(TDiary& diary, qint64 athleteId, const std::vector<std::string>& paths,
                           const TProgressCallback& progress, const std::atomic<bool>* cancel) {
    TRun run(diary, athleteId, progress, cancel);
    // Each stored session would map the pages it appends to; ten times the files would
    // then take more memory. Reading the diary afterwards maps it again.
    struct TUnmapped {
        TDatabase& Db;
        explicit TUnmapped(TDatabase& db) : Db(db) { Map(false); }
        ~TUnmapped() { Map(true); }
        void Map(bool on) {
            try {
                Db.MapForReading(on);
            } catch (const EDiaryError&) {
                // Both ways read and write the same; a failing diary says so at its next
                // statement.
            }
        }
    } unmapped(diary.Database());
    // The files are found first, so that progress can say how far along the import is.
    std::vector<TFoundFile> files;
    for (const std::string& p : paths) {
        struct stat st {};
        if (::stat(p.c_str(), &st) != 0) {
            const int e = errno;
            run.Unreadable(
                p, sessions::FileMessage(p, "kann nicht geöffnet werden: " + SystemError(e)));
        } else if (S_ISDIR(st.st_mode)) {
            Walk(p, files, run.Summary.Refused, 0);
        } else {
            files.push_back({p, TFileIdentity::Of(st)});
        }
    }
    run.Progress.Total = qint64(files.size());
    std::size_t pathBytes = 0;
    for (const TFoundFile& f : files)
        pathBytes += f.Path.size();
    run.ReserveChecksums(files.size(), pathBytes);
    for (const TFoundFile& f : files) {
        if (run.Cancelled())
            break;
        run.File(f.Path, f.Id);
    }
    run.Finish();
    run.SaveChecksums();
    // What was reported imported is put on the disk; an import that stored nothing has
    // nothing to put there.
    if (run.Summary.Failure.isEmpty() && run.Summary.Imported > 0) {
        try {
            diary.Sync();
        } catch (const EDiaryError& e) {
            run.Summary.Failure = e.Message();
        }
    }
    return run.Summary;
}

std::vector<TWatch> FindWatches(const QStringList& roots) {
    QStringList volumes = roots;
    if (volumes.isEmpty())
        for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
            if (v.isValid() && v.isReady() && v.rootPath() != QLatin1String("/"))
                volumes << v.rootPath();
    std::vector<TWatch> found;
    const auto hasFit = [](const QDir& d) {
        return !d.entryList({QStringLiteral("*.fit"), QStringLiteral("*.FIT")}, QDir::Files)
                    .isEmpty();
    };
    for (const QString& root : volumes) {
        QDir r(root);
        QStringList candidates;
        for (const QString& a : r.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            candidates << r.filePath(a);
            for (const QString& b :
                 QDir(r.filePath(a)).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                candidates << r.filePath(a + u'/' + b);
        }
        for (const QString& c : candidates) {
            const QString leaf = QFileInfo(c).fileName().toLower();
            if ((leaf == QLatin1String("activity") || leaf == QLatin1String("activities")) &&
                hasFit(QDir(c))) {
                QString name = QStorageInfo(root).displayName();
                if (name.isEmpty() || name == QLatin1String("/"))
                    name = QFileInfo(root).fileName();
                found.push_back({name, QFile::encodeName(c).toStdString()});
                break;
            }
        }
    }
    return found;
}

} // namespace diary
