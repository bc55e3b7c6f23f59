#include "Files.h"

#include "Errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

QString SystemErrorText(int errnum) {
    return QString::fromLocal8Bit(std::strerror(errnum));
}

void RaiseCreateError(const QString& path, int errnum) {
    throw EFCreateError(QStringLiteral("Datei \"%1\" kann nicht erstellt werden. %2")
                            .arg(QDir::toNativeSeparators(path), SystemErrorText(errnum)));
}

void RaiseOpenError(const QString& path, int errnum) {
    throw EFOpenError(QStringLiteral("Datei %1 kann nicht ge\u00f6ffnet werden. %2")
                          .arg(QDir::toNativeSeparators(path), SystemErrorText(errnum)));
}

std::unique_ptr<QFileDevice> CreateFileForWriting(const QString& path) {
    // Ask the system first, without truncating, so the error names its real cause.
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    const bool existed = ::stat(native.constData(), &st) == 0;
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        RaiseCreateError(path, errno);
    ::close(fd);
    if (existed && !S_ISREG(st.st_mode)) {
        // Never rename over a device or pipe; write straight into it.
        auto direct = std::make_unique<QFile>(path);
        if (!direct->open(QIODevice::WriteOnly))
            RaiseCreateError(path, EACCES);
        return direct;
    }
    if (!existed)
        ::unlink(native.constData());
    auto file = std::make_unique<QSaveFile>(path);
    // A directory we may not write into still lets us rewrite an existing file in place.
    file->setDirectWriteFallback(true);
    if (!file->open(QIODevice::WriteOnly))
        RaiseCreateError(path, EACCES);
    return file;
}

void CommitFile(QFileDevice& file) {
    const QString path = file.fileName();
    errno = 0;
    bool ok;
    if (auto* save = qobject_cast<QSaveFile*>(&file)) {
        ok = save->commit();
    } else {
        ok = file.flush() && file.error() == QFileDevice::NoError;
        file.close();
    }
    if (!ok) {
        const int err = errno != 0 ? errno : EIO;
        throw EFCreateError(QStringLiteral("Datei \"%1\" kann nicht geschrieben werden. %2")
                                .arg(QDir::toNativeSeparators(path), SystemErrorText(err)));
    }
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

} // namespace platform
