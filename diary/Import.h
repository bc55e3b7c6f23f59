// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Import into the diary from files, folders (recursively), a watch's activity folder and
// archives. Every file is its own unit: one that cannot be read is listed with its message
// and the rest go in; one already in the diary is counted, not stored twice. Sessions are
// stored a few at a time in one transaction and count once it is committed, so a cancel or a
// crash keeps exactly what was reported.

#include "diary/Diary.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace diary {

struct TImportProgress {
    qint64 Done = 0;     // files on disk finished
    qint64 Total = 0;    // files on disk found
    std::string Current; // what is read now (a file, or an archive's entry)
};

struct TRefused {
    std::string Name; // as found, bytes
    std::string Message;
};

struct TImportSummary {
    qint64 Imported = 0;
    qint64 Duplicates = 0;
    qint64 Unreadable = 0;
    std::vector<TRefused> Refused; // unreadable files, and notes on archives
    bool Cancelled = false;
    QString Failure; // set when the diary itself failed and the import stopped

    // "148 Trainings übernommen, 12 schon im Tagebuch, 3 nicht lesbar" (and ", abgebrochen").
    QString Text() const;
    // Whether anything was refused or failed.
    bool Bad() const { return Unreadable > 0 || !Refused.empty() || !Failure.isEmpty(); }
};

using TProgressCallback = std::function<void(const TImportProgress&)>;

// Imports the paths (bytes, as the file system names them) for the athlete. Folders are
// walked for session files (.fit, .tcx, .gpx, also .gz) and archives; a file named on its
// own is always tried. progress is called before each file; cancel is looked at between
// files and entries. Never throws for a file; a failing diary ends the import with Failure.
TImportSummary ImportPaths(TDiary& diary, qint64 athleteId, const std::vector<std::string>& paths,
                           const TProgressCallback& progress = {},
                           const std::atomic<bool>* cancel = nullptr);

// A watch (or any volume) with an activity folder, found among the mounted volumes.
struct TWatch {
    QString Name;           // the volume's name, as offered to the user
    std::string Activities; // its activity folder
};
// The mounted volumes under roots (default: what the system has mounted) that hold an
// activity folder ("Activity" or "Activities", at most two levels down) with FIT files.
std::vector<TWatch> FindWatches(const QStringList& roots = {});

} // namespace diary
