// SPDX-License-Identifier: GPL-3.0-or-later
// The checked write path in one file, longer than the others on purpose: the temporary file,
// the rules for device entries and pipes, the deferred interrupts and the order of syncs and
// renames make one promise (the old file stays whole until the new one is), and it is
// checked by reading them together.
#include "platform/Files.h"

#include "platform/Errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iterator>
#include <mutex>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

QString SystemErrorText(int errnum) {
    return QString::fromLocal8Bit(std::strerror(errnum));
}

void RaiseCreateError(const QString& path, const QString& reason) {
    throw EFCreateError(QStringLiteral("Datei \"%1\" kann nicht erstellt werden. %2")
                            .arg(QDir::toNativeSeparators(path), reason));
}

void RaiseCreateError(const QString& path, int errnum) {
    RaiseCreateError(path, SystemErrorText(errnum));
}

void RaiseOpenError(const QString& path, int errnum) {
    throw EFOpenError(QStringLiteral("Datei %1 kann nicht ge\u00f6ffnet werden. %2")
                          .arg(QDir::toNativeSeparators(path), SystemErrorText(errnum)));
}

namespace {

// A descriptor that is closed on every path out; Close() reports the close's own error.
class TFd {
public:
    explicit TFd(int fd = -1) : FFd(fd) {}
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    TFd(TFd&& other) noexcept : FFd(std::exchange(other.FFd, -1)) {}
    TFd& operator=(TFd&& other) noexcept {
        if (this != &other) {
            if (FFd >= 0)
                ::close(FFd);
            FFd = std::exchange(other.FFd, -1);
        }
        return *this;
    }
    ~TFd() {
        if (FFd >= 0)
            ::close(FFd);
    }
    int Get() const { return FFd; }
    // Returns 0 or the errno of a failed close.
    int Close() {
        const int fd = FFd;
        FFd = -1;
        return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
    }

private:
    int FFd;
};

// The temporary file of the write in progress, for a signal handler to remove: a fixed
// buffer, since a handler may not allocate, published through the flag.
char GPendingTemp[PATH_MAX];
std::atomic<bool> GPendingSet{false};

void SetPending(const QByteArray& temp) {
    if (temp.size() >= static_cast<qsizetype>(sizeof GPendingTemp))
        return;
    GPendingSet = false;
    std::memcpy(GPendingTemp, temp.constData(), static_cast<std::size_t>(temp.size()) + 1);
    GPendingSet = true;
}

void ClearPending() {
    GPendingSet = false;
}

// The interrupts that end or stop a process by default.
constexpr int KInterrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};

// While any file is being replaced in place, those interrupts are taken by this handler on
// whichever thread they land (a pool thread of the chart as well as the writing one) and
// only noted; the first is delivered once the last replacement has ended.
std::mutex GDeferLock;
int GDeferDepth = 0;
struct sigaction GDeferOld[std::size(KInterrupts)];
std::atomic<int> GDeferred{0};
static_assert(std::atomic<int>::is_always_lock_free, "noted from a signal handler");

extern "C" void NoteInterrupt(int signal) {
    int none = 0;
    GDeferred.compare_exchange_strong(none, signal);
}

// Keeps the interrupts that end a process by default from landing anywhere in the process
// while it lives; one that came meanwhile is delivered, to the handler or default action
// that was in place before, when the last one ends.
class TDeferInterrupts {
public:
    TDeferInterrupts() {
        sigset_t set;
        sigemptyset(&set);
        for (const int signal : KInterrupts)
            sigaddset(&set, signal);
        // Held back on this thread first, so none lands between the two steps.
        pthread_sigmask(SIG_BLOCK, &set, &FOld);
        const std::lock_guard<std::mutex> lock(GDeferLock);
        if (GDeferDepth++ > 0)
            return;
        struct sigaction note {};
        note.sa_handler = NoteInterrupt;
        note.sa_flags = SA_RESTART;
        sigfillset(&note.sa_mask);
        for (std::size_t i = 0; i < std::size(KInterrupts); ++i)
            sigaction(KInterrupts[i], &note, &GDeferOld[i]);
    }
    TDeferInterrupts(const TDeferInterrupts&) = delete;
    TDeferInterrupts& operator=(const TDeferInterrupts&) = delete;
    ~TDeferInterrupts() {
        int deferred = 0;
        {
            const std::lock_guard<std::mutex> lock(GDeferLock);
            if (--GDeferDepth == 0) {
                for (std::size_t i = 0; i < std::size(KInterrupts); ++i)
                    sigaction(KInterrupts[i], &GDeferOld[i], nullptr);
                deferred = GDeferred.exchange(0);
            }
        }
        // One held back on this thread arrives here, as the handler before would have had it.
        pthread_sigmask(SIG_SETMASK, &FOld, nullptr);
        if (deferred)
            ::raise(deferred);
    }

private:
    sigset_t FOld;
};

// Writes all of bytes from offset on; returns 0 or the errno. A write that makes no
// progress on a regular file means the disk is full.
int WriteAll(int fd, const QByteArray& bytes, bool positioned) {
    const char* data = bytes.constData();
    qint64 done = 0;
    const qint64 size = bytes.size();
    while (done < size) {
        const std::size_t chunk = static_cast<std::size_t>(std::min<qint64>(size - done, 1 << 20));
        const ssize_t n = positioned ? ::pwrite(fd, data + done, chunk, static_cast<off_t>(done))
                                     : ::write(fd, data + done, chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return ENOSPC;
        done += n;
    }
    return 0;
}

// Names that stand for one of the process's own open descriptors; writing to them means
// writing to that descriptor, whatever it is (the link itself is the system's, not ours to
// replace).
int DescriptorOfName(const QByteArray& native) {
    if (native == "/dev/stdout")
        return STDOUT_FILENO;
    if (native == "/dev/stderr")
        return STDERR_FILENO;
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        if (native.startsWith(prefix)) {
            bool ok = false;
            const int fd = native.mid(static_cast<qsizetype>(std::strlen(prefix))).toInt(&ok);
            if (ok && fd >= 0)
                return fd;
        }
    }
    return -1;
}

QString NotRegularReason() {
    return QStringLiteral("Dort steht keine gew\u00f6hnliche Datei, sondern eine Pipe, ein "
                          "Socket oder ein Ger\u00e4t");
}

QString NoReaderReason() {
    return QStringLiteral("Die Pipe hat keinen Leser");
}

// Opens the pipe, socket or character device that already stands at path for writing.
TFd OpenSpecial(const QString& path, const QByteArray& native, const struct stat& target) {
    if (S_ISBLK(target.st_mode) || S_ISDIR(target.st_mode))
        RaiseCreateError(path, S_ISDIR(target.st_mode) ? EISDIR : EPERM);
    // Never block in open: a pipe without a reader answers at once.
    TFd fd(::open(native.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) {
        if (errno == ENXIO)
            RaiseCreateError(path,
                             S_ISFIFO(target.st_mode) ? NoReaderReason() : NotRegularReason());
        RaiseCreateError(path, errno);
    }
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// A new, unique file beside path that no one else can have opened or linked.
TFd CreateTemporary(const QByteArray& native, QByteArray& tempName) {
    const qsizetype slash = native.lastIndexOf('/');
    const QByteArray dir = slash >= 0 ? native.left(slash + 1) : QByteArray();
    const QByteArray base = native.mid(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempName = dir + '.' + base.left(100) + '.' +
                   QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
        const int fd = ::open(tempName.constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return TFd(fd);
    }
    errno = EEXIST;
    return TFd(-1);
}

// How long a rewrite in place waits for another writer of the same file to finish.
constexpr int KLockWaitSeconds = 60;

// Takes the file's write lock for a rewrite in place, waiting for another writer of ours
// (another process, or another thread here) to finish its own; a rewrite never mixes its
// content with another's. A file system without locks is rewritten unguarded, as before.
void LockForRewrite(const QString& path, int fd) {
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    long pauseMs = 2;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return;
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec - start.tv_sec >= KLockWaitSeconds)
            RaiseCreateError(path, QStringLiteral("Ein anderes Programm schreibt die Datei "
                                                  "gerade"));
        const timespec pause{0, pauseMs * 1000000};
        ::nanosleep(&pause, nullptr);
        pauseMs = std::min(pauseMs * 2, 50L);
    }
}

// Rewrites a regular file in place, for a folder that refuses new files: the whole length
// is reserved first, so a disk too full for the new content leaves the old one untouched.
void RewriteInPlace(const QString& path, const QByteArray& native, const QByteArray& bytes,
                    const struct stat& old, int createErrno) {
    TFd fd(::open(native.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0)
        RaiseCreateError(path, errno == ELOOP ? createErrno : errno);
    LockForRewrite(path, fd.Get());
    struct stat now {};
    if (::fstat(fd.Get(), &now) != 0 || !S_ISREG(now.st_mode) || now.st_ino != old.st_ino)
        RaiseCreateError(path, createErrno);
    // Between the first write and the last the old content is gone and the new one not yet
    // there: an interrupt must wait until the file is whole again.
    const TDeferInterrupts deferred;
    // What we write is no program: the file loses set-user, set-group and sticky bits.
    if ((now.st_mode & 07000) && ::fchmod(fd.Get(), now.st_mode & 0777) != 0)
        RaiseCreateError(path, errno);
    if (::fallocate(fd.Get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0) {
        const int err = errno;
        // Without reservations, the old blocks are room enough for a content no longer
        // than theirs; anything more could run out halfway.
        const bool roomy = (err == EOPNOTSUPP || err == ENOSYS) &&
                           static_cast<qint64>(now.st_blocks) * 512 >= bytes.size();
        if (!roomy)
            RaiseCreateError(path, err == EOPNOTSUPP || err == ENOSYS ? createErrno : err);
    }
    if (const int err = WriteAll(fd.Get(), bytes, true))
        RaiseCreateError(path, err);
    if (::ftruncate(fd.Get(), static_cast<off_t>(bytes.size())) != 0)
        RaiseCreateError(path, errno);
    if (::fsync(fd.Get()) != 0)
        RaiseCreateError(path, errno);
    if (const int err = fd.Close())
        RaiseCreateError(path, err);
}

void SyncDirectoryOf(const QByteArray& native) {
    const qsizetype slash = native.lastIndexOf('/');
    const QByteArray dir = slash > 0 ? native.left(slash) : slash == 0 ? "/" : ".";
    TFd fd(::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0)
        ::fsync(fd.Get()); // the file itself is whole already; this only hastens the name
}

} // namespace

namespace {

// Whether the folder that holds native is the system's device folder (or below it, but for
// the shared-memory folders where programs keep ordinary files): its entries are the
// system's, never ours to replace, whatever the path's spelling ("/dev/./stdout").
bool InDeviceFolder(const QByteArray& native) {
    const qsizetype slash = native.lastIndexOf('/');
    const QByteArray dir = slash > 0 ? native.left(slash) : slash == 0 ? "/" : ".";
    char real[PATH_MAX];
    if (!::realpath(dir.constData(), real))
        return false;
    const QByteArray folder(real);
    if (folder == "/dev/shm" || folder.startsWith("/dev/shm/") || folder == "/dev/mqueue")
        return false;
    return folder == "/dev" || folder.startsWith("/dev/") || folder == "/proc" ||
           folder.startsWith("/proc/");
}

// One of the process's standard descriptors that is the very file target names, or -1.
int StandardDescriptorFor(const struct stat& target) {
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_dev == target.st_dev && st.st_ino == target.st_ino)
            return fd;
    }
    return -1;
}

// Where a write goes straight into what stands at path instead of a new file put in place.
struct TThrough {
    TFd Owned;         // opened here, closed once written
    int Fd = -1;       // where to write: Owned's, or one of the process's own descriptors
    bool Sync = false; // a regular file someone else opened: synced once written
};

// An entry of the device folder: followed, written into, never replaced.
TThrough OpenDeviceEntry(const QString& path, const QByteArray& native, bool writeThrough) {
    struct stat target {};
    if (::stat(native.constData(), &target) != 0)
        RaiseCreateError(path, errno);
    if (S_ISDIR(target.st_mode))
        RaiseCreateError(path, EISDIR);
    if (!writeThrough)
        RaiseCreateError(path, NotRegularReason());
    TThrough through;
    if (const int fd = StandardDescriptorFor(target); fd >= 0) {
        through.Fd = fd;
        through.Sync = S_ISREG(target.st_mode);
        return through;
    }
    if (!S_ISREG(target.st_mode)) {
        through.Owned = OpenSpecial(path, native, target);
        through.Fd = through.Owned.Get();
        return through;
    }
    // A link to a file of someone else's (/dev/fd/5 of a shell's "5>file"): written as the
    // shell would, from the start.
    through.Owned =
        TFd(::open(native.constData(), O_WRONLY | O_TRUNC | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (through.Owned.Get() < 0)
        RaiseCreateError(path, errno);
    through.Fd = through.Owned.Get();
    through.Sync = true;
    return through;
}

// What stands at path before a write: checked, and opened for writing straight into it
// where it is no plain new or regular file. An empty answer (Fd < 0) means a new file is to
// be put in place; without writeThrough that is the only answer, or the creation error.
TThrough OpenThrough(const QString& path, const QByteArray& native, bool writeThrough,
                     struct stat& st, bool& exists) {
    if (writeThrough) {
        if (const int fd = DescriptorOfName(native); fd >= 0) {
            struct stat own {};
            if (::fstat(fd, &own) != 0)
                RaiseCreateError(path, errno);
            TThrough through;
            through.Fd = fd;
            through.Sync = S_ISREG(own.st_mode);
            return through;
        }
    }
    exists = ::lstat(native.constData(), &st) == 0;
    if (!exists && errno != ENOENT)
        RaiseCreateError(path, errno);
    if (exists && S_ISDIR(st.st_mode))
        RaiseCreateError(path, EISDIR);
    if (exists && InDeviceFolder(native))
        return OpenDeviceEntry(path, native, writeThrough);
    TThrough through;
    if (exists && S_ISLNK(st.st_mode)) {
        // A link to a pipe or device is written through where that is allowed, and never
        // replaced; a link to a file, or to nothing, is replaced below like a file, so what
        // it points to is never written.
        struct stat target {};
        if (::stat(native.constData(), &target) == 0 && !S_ISREG(target.st_mode)) {
            if (S_ISDIR(target.st_mode))
                RaiseCreateError(path, EISDIR);
            if (!writeThrough)
                RaiseCreateError(path, NotRegularReason());
            through.Owned = OpenSpecial(path, native, target);
            through.Fd = through.Owned.Get();
        }
        return through;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        if (!writeThrough)
            RaiseCreateError(path, NotRegularReason());
        through.Owned = OpenSpecial(path, native, st);
        through.Fd = through.Owned.Get();
    }
    return through;
}

// Writes the new content into a temporary file beside path, not yet synced: its owner syncs
// it with others and removes it should it never be put in place. Returns its name, or an
// empty name when the folder refused new files and the old file was rewritten in place.
QByteArray WriteTemporary(const QString& path, const QByteArray& native, const QByteArray& bytes,
                          const struct stat& st, bool exists) {
    QByteArray temp;
    TFd fd = CreateTemporary(native, temp);
    if (fd.Get() < 0) {
        const int err = errno;
        const bool refused = err == EACCES || err == EPERM || err == EROFS;
        if (refused && exists && S_ISREG(st.st_mode) && err != EROFS) {
            RewriteInPlace(path, native, bytes, st, err);
            return {};
        }
        RaiseCreateError(path, err);
    }
    int err = 0;
    // The new file keeps the old one's permissions, but never set-user, set-group or sticky
    // bits: what we write is no program, and root rewriting a user's file must not hand out
    // root's rights through it.
    if (exists && S_ISREG(st.st_mode) && ::fchmod(fd.Get(), st.st_mode & 0777) != 0)
        err = errno;
    if (!err)
        err = WriteAll(fd.Get(), bytes, false);
    if (const int closeErr = fd.Close(); !err)
        err = closeErr;
    if (err) {
        ::unlink(temp.constData());
        RaiseCreateError(path, err);
    }
    return temp;
}

} // namespace

struct TWholeFileWriter::TState {
    enum class TMode { Temporary, Through, InPlace };
    QString Path;
    QByteArray Native;
    TMode Mode = TMode::Temporary;
    TFd Owned;
    int Fd = -1;
    bool SyncThrough = false;
    QByteArray Temp;     // the temporary file's name while it is ours to remove
    struct stat Old {};  // what stood at path
    int CreateErrno = 0; // why the folder refused the temporary file (InPlace)
    QByteArray Held;     // the content, only for InPlace
    QByteArray Pending;  // written, not yet handed to the file
    int Error = 0;       // the first failed write's
    bool Done = false;

    // Writers such as the PDF engine hand over a few bytes at a time; they reach the file in
    // pieces of this size instead of a system call each.
    static constexpr qsizetype PieceSize = 64 * 1024;

    void Write(const char* data, qint64 size) {
        if (const int err = WriteAll(Fd, QByteArray::fromRawData(data, size), false))
            Error = err;
    }
    void Flush() {
        if (!Pending.isEmpty() && !Error)
            Write(Pending.constData(), Pending.size());
        Pending.resize(0);
    }
};

TWholeFileWriter::TWholeFileWriter(const QString& path, const TWriteOptions& options)
    : F(std::make_unique<TState>()) {
    F->Path = path;
    F->Native = QFile::encodeName(path);
    if (F->Native.isEmpty())
        RaiseCreateError(path, ENOENT);
    bool exists = false;
    TThrough through = OpenThrough(path, F->Native, options.Special == TSpecialFiles::WriteThrough,
                                   F->Old, exists);
    if (through.Fd >= 0) {
        F->Mode = TState::TMode::Through;
        F->Owned = std::move(through.Owned);
        F->Fd = through.Fd;
        F->SyncThrough = through.Sync;
    } else {
        F->Owned = CreateTemporary(F->Native, F->Temp);
        if (F->Owned.Get() < 0) {
            const int err = errno;
            F->Temp.clear();
            const bool refused = err == EACCES || err == EPERM;
            if (!refused || !exists || !S_ISREG(F->Old.st_mode))
                RaiseCreateError(path, err);
            F->Mode = TState::TMode::InPlace;
            F->CreateErrno = err;
        } else {
            SetPending(F->Temp);
            F->Fd = F->Owned.Get();
            // The new file keeps the old one's permissions, but never set-user, set-group or
            // sticky bits: what we write is no program, and root rewriting a user's file must
            // not hand out root's rights through it.
            if (exists && S_ISREG(F->Old.st_mode) && ::fchmod(F->Fd, F->Old.st_mode & 0777) != 0) {
                const int err = errno;
                ::unlink(F->Temp.constData());
                F->Temp.clear();
                ClearPending();
                RaiseCreateError(path, err);
            }
        }
    }
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

TWholeFileWriter::~TWholeFileWriter() {
    if (!F->Temp.isEmpty()) {
        F->Owned = TFd();
        ::unlink(F->Temp.constData());
        ClearPending();
    }
}

qint64 TWholeFileWriter::readData(char*, qint64) {
    return -1;
}

qint64 TWholeFileWriter::writeData(const char* data, qint64 size) {
    if (F->Done || F->Error)
        return -1;
    if (F->Mode == TState::TMode::InPlace) {
        F->Held.append(data, size);
        return size;
    }
    if (size >= TState::PieceSize) {
        F->Flush();
        if (!F->Error)
            F->Write(data, size);
    } else {
        if (F->Pending.size() + size > TState::PieceSize)
            F->Flush();
        if (F->Pending.capacity() < TState::PieceSize)
            F->Pending.reserve(TState::PieceSize);
        if (!F->Error)
            F->Pending.append(data, size);
    }
    return F->Error ? -1 : size;
}

void TWholeFileWriter::Commit() {
    if (F->Done)
        RaiseCreateError(F->Path, EBADF);
    F->Done = true;
    QIODevice::close();
    F->Flush();
    switch (F->Mode) {
    case TState::TMode::Through:
        if (F->Error)
            RaiseCreateError(F->Path, F->Error);
        if (F->SyncThrough && ::fsync(F->Fd) != 0 && errno != EINVAL)
            RaiseCreateError(F->Path, errno);
        if (F->Owned.Get() >= 0)
            if (const int err = F->Owned.Close())
                RaiseCreateError(F->Path, err);
        return;
    case TState::TMode::InPlace:
        RewriteInPlace(F->Path, F->Native, F->Held, F->Old, F->CreateErrno);
        F->Held.clear();
        return;
    case TState::TMode::Temporary:
        break;
    }
    int err = F->Error;
    if (!err && ::fsync(F->Fd) != 0)
        err = errno;
    if (const int closeErr = F->Owned.Close(); !err)
        err = closeErr;
    // rename() replaces a link at path itself, never the file it points to.
    if (!err && ::rename(F->Temp.constData(), F->Native.constData()) != 0)
        err = errno;
    if (err) {
        ::unlink(F->Temp.constData());
        F->Temp.clear();
        ClearPending();
        RaiseCreateError(F->Path, err);
    }
    F->Temp.clear();
    ClearPending();
    SyncDirectoryOf(F->Native);
}

void WriteWholeFile(const QString& path, const QByteArray& bytes, const TWriteOptions& options) {
    TWholeFileWriter writer(path, options);
    writer.write(bytes);
    writer.Commit();
}

bool RemovePendingTemporary() noexcept {
    if (!GPendingSet.exchange(false))
        return false;
    ::unlink(GPendingTemp);
    return true;
}

TDeferredWrites::TDeferredWrites(const QString& folder) : FFolder(folder) {}

TDeferredWrites::~TDeferredWrites() {
    for (const TPending& p : FPending)
        ::unlink(p.Temp.constData());
}

void TDeferredWrites::Write(const QString& path, const QByteArray& bytes) {
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty())
        RaiseCreateError(path, ENOENT);
    struct stat st {};
    bool exists = false;
    // Without write-through, anything but a new or regular file is refused here.
    OpenThrough(path, native, false, st, exists);
    QByteArray temp = WriteTemporary(path, native, bytes, st, exists);
    if (!temp.isEmpty())
        FPending.push_back({path, native, std::move(temp)});
}

std::vector<std::pair<QString, QString>> TDeferredWrites::Commit() {
    std::vector<std::pair<QString, QString>> failed;
    if (FPending.empty())
        return failed;
    std::vector<TPending> pending;
    pending.swap(FPending);
    // Every new content on the disk first, in one go; only then may a name point at it, so
    // that after a crash each name holds its old file or its new one, whole.
    TFd folder(::open(QFile::encodeName(FFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int err = folder.Get() < 0 ? errno : ::syncfs(folder.Get()) != 0 ? errno : 0;
    for (const TPending& p : pending) {
        if (!err && ::rename(p.Temp.constData(), p.Native.constData()) == 0)
            continue;
        const int fileErr = err ? err : errno;
        ::unlink(p.Temp.constData());
        try {
            RaiseCreateError(p.Path, fileErr);
        } catch (const EAppError& e) {
            failed.emplace_back(p.Path, e.Message());
        }
    }
    // The names reach the disk as well; the contents are there already.
    if (!err && ::fsync(folder.Get()) != 0) {
        const int syncErr = errno;
        try {
            RaiseCreateError(FFolder, syncErr);
        } catch (const EAppError& e) {
            failed.emplace_back(FFolder, e.Message());
        }
    }
    return failed;
}

namespace {
QString& ProgramDirOverride() {
    static QString dir;
    return dir;
}
} // namespace

void OverrideProgramDir(const QString& dir) {
    ProgramDirOverride() = dir;
}

QString ProgramDir() {
    QString dir = ProgramDirOverride().isEmpty() ? QCoreApplication::applicationDirPath()
                                                 : ProgramDirOverride();
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

QString ChartPictureFolder() {
    QString dir = ProgramDir();
    // An installed program's folder is not the user's to write into (read-only or owned by
    // someone else); there the picture goes to the user's cache folder, so printing works.
    const QByteArray native = QFile::encodeName(dir);
    if (QFileInfo(dir).isDir() && ::access(native.constData(), W_OK) != 0 &&
        (errno == EACCES || errno == EROFS || errno == EPERM)) {
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        if (!cache.isEmpty() && QDir().mkpath(cache))
            dir = cache + u'/';
    }
    return dir;
}

} // namespace platform
