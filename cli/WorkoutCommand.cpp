// SPDX-License-Identifier: GPL-3.0-or-later
// FIT workout files on the command line, for one athlete or a whole squad.
#include "cli/AthleteTable.h"
#include "cli/Commands.h"
#include "cli/SafeFileName.h"
#include "cli/StopOnInterrupt.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/TextRules.h"
#include "sessions/FitProfile.h"
#include "sessions/Workout.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

namespace {

void Write(const std::string& s) {
    std::fwrite(s.data(), 1, s.size(), stdout);
}

bool Flush() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        Complain(std::string("Schreibfehler auf der Standardausgabe: ") + std::strerror(errno));
        return false;
    }
    return true;
}

std::uint32_t FitNow() {
    const qint64 s = QDateTime::currentSecsSinceEpoch() - sessions::fit::EpochOffsetSeconds;
    return s > 0 && s < 0xFFFFFFF0 ? std::uint32_t(s) : 0;
}

// Whether path names the file, pipe or terminal standard output goes to.
bool IsStandardOutput(const std::string& path) {
    struct stat target {};
    struct stat out {};
    return ::stat(path.c_str(), &target) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 &&
           target.st_dev == out.st_dev && target.st_ino == out.st_ino;
}

sessions::TWorkout WorkoutFor(const TOptions& o, const zones::TZoneBounds& zones) {
    return sessions::MakeWorkout(*sessions::ParsePlan(o.Plan), zones, o.Minutes, o.Repeats, o.Rest);
}

} // namespace

int RunWorkout(const TOptions& o) {
    // The step list is for the reader; where the FIT data itself goes to standard output
    // (as "-", "/dev/stdout" or the file standard output was sent to), it would be appended
    // to it, so it goes to standard error instead.
    const bool dataOnStandardOutput = IsStandardOutput(*o.Workout);
    const int status = RunForAthlete(o, [&](const TAthlete& a) {
        const sessions::TWorkout w = WorkoutFor(o, a.Zones);
        // What the companion writes may go to a pipe or standard output as well as a file.
        platform::WriteWholeFile(QFile::decodeName(o.Workout->c_str()),
                                 sessions::EncodeWorkoutFit(w, FitNow()),
                                 {platform::TSpecialFiles::WriteThrough});
        std::string text = sessions::WorkoutHeading(w) + ":\n";
        for (std::size_t i = 0; i < w.Steps.size(); ++i)
            text += sessions::NumberedStepText(w, i) + "\n";
        if (dataOnStandardOutput)
            std::fputs(text.c_str(), stderr);
        else
            Write(text);
    });
    if (status != ExitOk)
        return status;
    return Flush() ? ExitOk : ExitFailed;
}

int RunWorkoutSquad(const TOptions& o) {
    const TFileHandle input = OpenTable(*o.Csv);
    if (!input)
        return ExitFailed;
    const QString dir = QFile::decodeName(o.WorkoutDir->c_str());
    if (!QDir().mkpath(dir)) {
        Complain("Verzeichnis " + *o.WorkoutDir + " kann nicht angelegt werden.");
        return ExitFailed;
    }
    // An interrupt stops the run between two workouts; those written are put in place,
    // the temporary files of the others removed.
    const TStopOnInterrupt stop;
    // Files reach the disk together, in batches, before any takes an old one's place.
    platform::TDeferredWrites files(dir);
    bool bad = false;
    std::size_t written = 0;
    const auto commit = [&] {
        std::size_t placed = files.Pending();
        for (const auto& [path, message] : files.Commit()) {
            Complain(platform::ErrorBoxText(message).toStdString());
            bad = true;
            placed -= placed > 0 && path != dir ? 1 : 0;
        }
        written += placed;
    };
    try {
        TAthleteTable table(input.get());
        TUsedNames used;
        TAthlete a;
        std::string error;
        const std::uint32_t now = FitNow();
        while (!GInterrupted && table.Next(a, error)) {
            if (!error.empty()) {
                Complain(error);
                bad = true;
                continue;
            }
            const QString path =
                QDir(dir).filePath(SafeFileName(a.Name, used, QStringLiteral(".fit")));
            try {
                files.Write(path, sessions::EncodeWorkoutFit(WorkoutFor(o, a.Zones), now));
            } catch (const sessions::EWorkoutError& e) {
                Complain("Zeile " + std::to_string(table.LineNumber()) + ": " +
                         e.Message().toStdString());
                bad = true;
            } catch (const platform::EAppError& e) {
                Complain("Zeile " + std::to_string(table.LineNumber()) + ": " +
                         platform::ErrorBoxText(e.Message()).toStdString());
                bad = true;
            }
            if (files.Pending() >= 64)
                commit();
        }
        if (std::ferror(input.get()) && !GInterrupted) {
            Complain("Lesefehler in " + *o.Csv + ": " + std::strerror(errno));
            bad = true;
        }
    } catch (const ETableError& e) {
        Complain(e.what());
        bad = true;
    }
    commit();
    if (const int signal = GInterrupted.load()) {
        Complain("abgebrochen nach " + std::to_string(written) + " vollständigen Workouts");
        return 128 + signal; // as a shell reports a command ended by that signal
    }
    return bad ? ExitFailed : ExitOk;
}

} // namespace cli
