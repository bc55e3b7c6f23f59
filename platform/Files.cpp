// SPDX-License-Identifier: GPL-3.0-or-later
#include "Files.h"

#include "Errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Writes into a pipe, socket or character device that already stands at path.
void WriteSpecial(const QString& path, const QByteArray& native, const QByteArray& bytes,
                  const struct stat& target) {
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
    if (const int err = WriteAll(fd.Get(), bytes, false))
        RaiseCreateError(path, err);
    if (const int err = fd.Close())
        RaiseCreateError(path, err);
}

// Writes to one of the process's own descriptors (e.g. standard output).
void WriteDescriptor(const QString& path, int fd, const QByteArray& bytes) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        RaiseCreateError(path, errno);
    if (const int err = WriteAll(fd, bytes, false))
        RaiseCreateError(path, err);
    if (S_ISREG(st.st_mode) && ::fsync(fd) != 0 && errno != EINVAL)
        RaiseCreateError(path, errno);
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

// Rewrites a regular file in place, for a folder that refuses new files: the whole length
// is reserved first, so a disk too full for the new content leaves the old one untouched.
void RewriteInPlace(const QString& path, const QByteArray& native, const QByteArray& bytes,
                    const struct stat& old, int createErrno, bool sync) {
    TFd fd(::open(native.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0)
        RaiseCreateError(path, errno == ELOOP ? createErrno : errno);
    struct stat now {};
    if (::fstat(fd.Get(), &now) != 0 || !S_ISREG(now.st_mode) || now.st_ino != old.st_ino)
        RaiseCreateError(path, createErrno);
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
    if (sync && ::fsync(fd.Get()) != 0)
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

void WriteWholeFile(const QString& path, const QByteArray& bytes, const TWriteOptions& options) {
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty())
        RaiseCreateError(path, ENOENT);
    const bool writeThrough = options.Special == TSpecialFiles::WriteThrough;
    if (writeThrough) {
        if (const int fd = DescriptorOfName(native); fd >= 0)
            return WriteDescriptor(path, fd, bytes);
    }

    struct stat st {};
    const bool exists = ::lstat(native.constData(), &st) == 0;
    if (!exists && errno != ENOENT)
        RaiseCreateError(path, errno);
    if (exists && S_ISDIR(st.st_mode))
        RaiseCreateError(path, EISDIR);
    if (exists && S_ISLNK(st.st_mode)) {
        // A link to a pipe or device is written through where that is allowed, and never
        // replaced (think of /dev/stdout); a link to a file, or to nothing, is replaced below
        // like a file, so what it points to is never written.
        struct stat target {};
        if (::stat(native.constData(), &target) == 0 && !S_ISREG(target.st_mode)) {
            if (S_ISDIR(target.st_mode))
                RaiseCreateError(path, EISDIR);
            if (!writeThrough)
                RaiseCreateError(path, NotRegularReason());
            return WriteSpecial(path, native, bytes, target);
        }
    }
    if (exists && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        if (!writeThrough)
            RaiseCreateError(path, NotRegularReason());
        return WriteSpecial(path, native, bytes, st);
    }

    QByteArray temp;
    TFd fd = CreateTemporary(native, temp);
    if (fd.Get() < 0) {
        const int err = errno;
        const bool refused = err == EACCES || err == EPERM || err == EROFS;
        if (refused && exists && S_ISREG(st.st_mode) && err != EROFS)
            return RewriteInPlace(path, native, bytes, st, err, options.Sync);
        RaiseCreateError(path, err);
    }
    int err = 0;
    if (exists && S_ISREG(st.st_mode) && ::fchmod(fd.Get(), st.st_mode & 07777) != 0)
        err = errno;
    if (!err)
        err = WriteAll(fd.Get(), bytes, false);
    if (!err && options.Sync && ::fsync(fd.Get()) != 0)
        err = errno;
    if (const int closeErr = fd.Close(); !err)
        err = closeErr;
    // rename() replaces a link at path itself, never the file it points to.
    if (!err && ::rename(temp.constData(), native.constData()) != 0)
        err = errno;
    if (err) {
        ::unlink(temp.constData());
        RaiseCreateError(path, err);
    }
    if (options.Sync)
        SyncDirectoryOf(native);
}

void SyncFolder(const QString& folder) {
    TFd fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() < 0)
        RaiseCreateError(folder, errno);
    // syncfs writes every file of this filesystem that is still only in memory, in one go.
    if (::syncfs(fd.Get()) != 0 || ::fsync(fd.Get()) != 0)
        RaiseCreateError(folder, errno);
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
