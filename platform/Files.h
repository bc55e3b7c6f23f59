// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files the program writes and reads, with the system's own error texts.

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

// The system's text for an errno value (in the user's language where the system has it).
QString SystemErrorText(int errnum);

// Throws EFCreateError: Datei "<path>" kann nicht erstellt werden. <system text>
[[noreturn]] void RaiseCreateError(const QString& path, int errnum);
// The same with a reason of our own in place of the system's text.
[[noreturn]] void RaiseCreateError(const QString& path, const QString& reason);
// Throws EFOpenError: Datei <path> kann nicht geöffnet werden. <system text>
[[noreturn]] void RaiseOpenError(const QString& path, int errnum);

// What a path that names a pipe, socket or device receives.
enum class TSpecialFiles {
    Refuse,      // the creation error: the desktop program only ever makes regular files
    WriteThrough // written into directly: the companion may write to /dev/stdout or a pipe
};

struct TWriteOptions {
    TSpecialFiles Special = TSpecialFiles::Refuse;
};

// Writes bytes as the whole new content of path; every byte is counted and every write,
// sync, close and rename error raised as the creation error (the file could not be made
// whole). The file at path is replaced only
// once the new content is completely on disk; on any failure the old file is left byte for
// byte as it was, and nothing is left behind. A link at path is replaced, never followed.
// A pipe without a reader, a socket or a device never blocks: with Refuse, or for a block
// device or a pipe nobody reads, the creation error is raised at once. Where the folder
// does not allow a new file but the old one is writable, the old file is rewritten in
// place only after room for the whole content has been reserved.
void WriteWholeFile(const QString& path, const QByteArray& bytes,
                    const TWriteOptions& options = {});

// WriteWholeFile for content that is made piece by piece, so that it never has to be held
// whole: the object is the device the content is written into, and Commit puts it in place
// with every promise of WriteWholeFile. Opening it checks path at once and raises the
// creation error for what WriteWholeFile would refuse; the content goes into a temporary
// file beside path (or straight into the pipe or device that write-through allows). A write
// error is kept and raised by Commit. Destroyed without a successful Commit, it leaves the
// old file as it was and removes the temporary one. Only where the folder refuses new files
// and the old file is rewritten in place is the content held until Commit.
class TWholeFileWriter : public QIODevice {
public:
    explicit TWholeFileWriter(const QString& path, const TWriteOptions& options = {});
    TWholeFileWriter(const TWholeFileWriter&) = delete;
    TWholeFileWriter& operator=(const TWholeFileWriter&) = delete;
    ~TWholeFileWriter() override;

    // Raises the creation error for the first failed write, or when the content cannot be
    // synced or put in place; no write is accepted after it.
    void Commit();
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    struct TState;
    std::unique_ptr<TState> F;
};

// Removes the temporary file of the write in progress, if there is one, and says whether
// there was; safe to call from a signal handler that is about to end the process.
bool RemovePendingTemporary() noexcept;

// Many files written into one folder with the same promise as WriteWholeFile, at the cost
// of one sync for all of them: Write puts each new content into a temporary file beside its
// path; Commit syncs them all to the disk and only then puts each in place, so that after a
// crash at any moment every name holds either its old file or its new one, whole. What is
// not committed is removed with the object. Special files are refused.
class TDeferredWrites {
public:
    explicit TDeferredWrites(const QString& folder);
    TDeferredWrites(const TDeferredWrites&) = delete;
    TDeferredWrites& operator=(const TDeferredWrites&) = delete;
    ~TDeferredWrites();

    // Raises the creation error when the temporary file cannot be written.
    void Write(const QString& path, const QByteArray& bytes);
    // Puts every written file in place; returns the path and error box message of each one
    // that failed (the folder's own, when the names could not be synced).
    std::vector<std::pair<QString, QString>> Commit();
    std::size_t Pending() const { return FPending.size(); }

private:
    struct TPending {
        QString Path;
        QByteArray Native, Temp;
    };
    QString FFolder;
    std::vector<TPending> FPending;
};

// The directory that holds the program's executable, ending in a path separator.
QString ProgramDir();
// Makes ProgramDir() answer dir instead (for tests); an empty text restores the real one.
void OverrideProgramDir(const QString& dir);

// Where the desktop program writes its chart picture "Chart.bmp": beside the program, or,
// where that folder is not the user's to write into, in the user's cache folder.
QString ChartPictureFolder();

} // namespace platform
