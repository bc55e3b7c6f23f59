#pragma once
// Files the program writes and reads, with the system's own error texts.

#include <QSaveFile>
#include <QString>
#include <memory>

namespace platform {

// The system's text for an errno value (in the user's language where the system has it).
QString SystemErrorText(int errnum);

// Throws EFCreateError: Datei "<path>" kann nicht erstellt werden. <system text>
[[noreturn]] void RaiseCreateError(const QString& path, int errnum);
// Throws EFOpenError: Datei <path> kann nicht geöffnet werden. <system text>
[[noreturn]] void RaiseOpenError(const QString& path, int errnum);

// Opens a file for writing. A regular file is replaced only when committed, so a failed
// write never leaves a half-written file where a whole one stood; a device or pipe (e.g.
// /dev/stdout) is written directly. Throws EFCreateError when the file cannot be created
// there (directory missing or read-only, path is a folder).
std::unique_ptr<QFileDevice> CreateFileForWriting(const QString& path);

// Commits a file from CreateFileForWriting; throws EFCreateError with the system's text
// (e.g. disk full) when the data cannot be written.
void CommitFile(QFileDevice& file);

// The directory that holds the program's executable, ending in a path separator.
QString ProgramDir();
// Makes ProgramDir() answer dir instead (for tests); an empty text restores the real one.
void OverrideProgramDir(const QString& dir);

} // namespace platform
