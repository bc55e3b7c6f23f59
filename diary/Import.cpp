// SPDX-License-Identifier: GPL-3.0-or-later
#include "diary/Import.h"

#include "diary/Archive.h"
#include "platform/Files.h"
#include "sessions/Input.h"

#include <QDir>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace diary {

namespace {

// A single recording larger than this is not a session; the bound keeps memory in check.
constexpr qint64 MaxFileBytes = MaxEntryBytes;

std::string SystemError(int error) {
    return platform::SystemErrorText(error).toStdString();
}

// The files under a folder, sorted so that an import runs the same way every time. Names
// are bytes: a name that is not UTF-8 is found and stored as it is.
void Walk(const std::string& folder, std::vector<std::string>& files,
          std::vector<TRefused>& refused, int depth) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        const int e = errno;
        refused.push_back({folder, "Ordner \"" + folder +
                                       "\" kann nicht gelesen werden: " + SystemError(e) + "."});
        return;
    }
    std::vector<std::pair<std::string, bool>> entries;
    while (const dirent* d = ::readdir(dir)) {
        const std::string n = d->d_name;
        if (n == "." || n == "..")
            continue;
        const std::string path = folder + (folder.ends_with('/') ? "" : "/") + n;
        struct stat st {};
        // Links are not followed: a loop of links must not walk forever.
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            entries.emplace_back(path, true);
        else if (S_ISREG(st.st_mode) && LooksLikeSessionName(n))
            entries.emplace_back(path, false);
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end());
    for (const auto& [path, isDir] : entries) {
        if (!isDir)
            files.push_back(path);
        else if (depth < 64)
            Walk(path, files, refused, depth + 1);
    }
}

// The whole file, bounded; throws ESessionError with the system's reason.
QByteArray ReadWhole(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw sessions::ESessionError(
            sessions::FileMessage(path, "kann nicht geöffnet werden: " + SystemError(errno)));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw sessions::ESessionError(sessions::FileMessage(path, "ist keine gewöhnliche Datei"));
    }
    if (st.st_size > MaxFileBytes) {
        ::close(fd);
        throw sessions::ESessionError(
            sessions::FileMessage(path, "ist größer als " + std::to_string(MaxFileBytes >> 20) +
                                            " MiB und damit keine Aufzeichnung"));
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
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
        if (bytes.size() + n > MaxFileBytes) {
            ::close(fd);
            throw sessions::ESessionError(sessions::FileMessage(
                path, "ist größer als " + std::to_string(MaxFileBytes >> 20) + " MiB"));
        }
        bytes.append(buffer, n);
    }
    ::close(fd);
    return bytes;
}

class TRun : public TArchiveVisitor {
public:
    TRun(TDiary& diary, qint64 athlete, const TProgressCallback& progress,
         const std::atomic<bool>* cancel)
        : FDiary(diary), FAthlete(athlete), FProgress(progress), FCancel(cancel) {}

    TImportSummary Summary;
    TImportProgress Progress;

    bool Cancelled() override {
        if (!Summary.Failure.isEmpty())
            return true;
        if (FCancel && FCancel->load()) {
            Summary.Cancelled = true;
            return true;
        }
        return false;
    }

    void Entry(const std::string& name, const QByteArray& bytes) override {
        Progress.Current = name;
        if (FProgress)
            FProgress(Progress);
        if (!Cancelled())
            Store(name, bytes);
    }

    void Refused(const std::string& name, const std::string& message) override {
        Summary.Refused.push_back({name, message});
    }

    void Unreadable(const std::string& name, const std::string& message) {
        ++Summary.Unreadable;
        Summary.Refused.push_back({name, message});
    }

    void File(const std::string& path) {
        Progress.Current = path;
        if (FProgress)
            FProgress(Progress);
        if (Cancelled())
            return;
        QByteArray bytes;
        try {
            bytes = ReadWhole(path);
        } catch (const sessions::ESessionError& e) {
            Unreadable(path, e.Message().toStdString());
            return;
        }
        if (LooksLikeArchive(bytes.left(512), path)) {
            // Archives are read again as a stream rather than kept whole in memory.
            bytes = QByteArray();
            ReadArchiveFile(path, path, *this);
            return;
        }
        Store(path, bytes);
    }

private:
    void Store(const std::string& name, const QByteArray& bytes) {
        try {
            const TStoreResult r = FDiary.Store(FAthlete, bytes, QByteArray::fromStdString(name));
            ++(r == TStoreResult::Stored ? Summary.Imported : Summary.Duplicates);
        } catch (const sessions::ESessionError& e) {
            Unreadable(name, e.Message().toStdString());
        } catch (const EDiaryError& e) {
            Summary.Failure = e.Message();
        }
    }

    TDiary& FDiary;
    qint64 FAthlete;
    const TProgressCallback& FProgress;
    const std::atomic<bool>* FCancel;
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
    std::vector<std::string> files;
    for (const std::string& p : paths) {
        struct stat st {};
        if (::stat(p.c_str(), &st) != 0) {
            const int e = errno;
            run.Unreadable(
                p, sessions::FileMessage(p, "kann nicht geöffnet werden: " + SystemError(e)));
        } else if (S_ISDIR(st.st_mode)) {
            Walk(p, files, run.Summary.Refused, 0);
        } else {
            files.push_back(p);
        }
    }
    run.Progress.Total = qint64(files.size());
    for (const std::string& f : files) {
        if (run.Cancelled())
            break;
        run.File(f);
        ++run.Progress.Done;
    }
    if (run.Summary.Failure.isEmpty()) {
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
