// SPDX-License-Identifier: GPL-3.0-or-later
// Recorded sessions on the command line: time in zone of one athlete's sessions.
#include "cli/AthleteTable.h"
#include "cli/Commands.h"
#include "cli/SafeFileName.h"
#include "cli/SessionTable.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/TextRules.h"
#include "sessions/FitProfile.h"
#include "sessions/Workout.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSet>
#include <cerrno>
#include <cstring>

namespace cli {

namespace {

// A failed write is not noticed here; Flush finds it later, as the stream's error flag stays set.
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

} // namespace

// Reads every --session file in turn for each athlete RunForAthlete yields. An unreadable file, a
// plan that cannot be checked, or a truncated recording under --strict makes the exit ExitFailed.
// The remaining files are still read and printed.
int RunSession(const TOptions& o) {
    bool bad = false;
    // The plan is read once, before any session: a plan that cannot be read stops the run.
    std::optional<std::vector<sessions::TFitStep>> plan;
    if (o.PlanFile) {
        try {
            plan = sessions::ReadWorkoutSteps(*o.PlanFile);
        } catch (const platform::EAppError& e) {
            Complain(TerminalSafe(e.Message().toStdString()));
            return ExitFailed;
        }
    }
    const int status = RunForAthlete(o, [&](const TAthlete& a) {
        // A running total: memory stays the same for ten files or ten thousand.
        sessions::TZoneTimeSum total;
        for (const std::string& path : o.Sessions) {
            sessions::TFormat format = sessions::TFormat::Fit;
            sessions::TZoneTime t;
            try {
                // format starts as Fit and is passed by pointer, so the format of the file read
                // can be reported below.
                t = sessions::ZoneTimeOfFile(path, a.Zones, {}, &format);
            } catch (const sessions::ESessionError& e) {
                Complain(e.Message().toStdString());
                // An unreadable file is reported and left out of the total, so it does not raise
                // the file count.
                bad = true;
                continue;
            }
            total.Add(t);
            const std::string warning = sessions::TruncationText(t);
            if (!warning.empty()) {
                Complain(TerminalSafe(path) + ": " + warning + ".");
                // Truncation is only a warning unless --strict makes it a failure.
                bad = bad || o.Strict;
            }
            // The workout given, or else the one the watch followed, named in the file.
            std::optional<sessions::TPlanCheck> check;
            std::string problem;
            // A --plan-file plan replaces the steps named in the file. With no steps at all, no
            // check is made.
            const std::vector<sessions::TFitStep>& steps = plan ? *plan : t.WorkoutSteps;
            if (!steps.empty()) {
                try {
                    // A plan that cannot be checked fails the run, but the session is still
                    // printed, with the problem in plan_problem or below the table.
                    check = sessions::CheckPlan(t, steps, a.HFmax);
                } catch (const sessions::EPlanError& e) {
                    problem = e.Message().toStdString();
                    Complain(TerminalSafe(path) + ": " + problem);
                    bad = true;
                }
            }
            if (o.Json) {
                QJsonObject j = ZoneTimeJson(t, a.Zones);
                j.insert(QLatin1String("file"), QString::fromLocal8Bit(path.c_str()));
                j.insert(QLatin1String("format"), QLatin1String(sessions::FormatName(format)));
                if (check)
                    InsertPlanJson(j, *check);
                if (!problem.empty())
                    j.insert(QLatin1String("plan_problem"), QString::fromStdString(problem));
                Write(JsonText(j) + "\n");
            } else {
                std::string head = "Datei " + path + " (" + sessions::FormatName(format);
                if (t.Sport >= 0)
                    head += ", " + sessions::SportLabel(t.Sport, t.SubSport);
                std::string text = ZoneTimeText(t, a.Zones);
                if (check)
                    text += "\nPlan gegen Training (" +
                            std::string(check->ByStepIndex ? "Runden nach ihren Schritten"
                                                           : "Runden der Reihe nach") +
                            "):\n" + sessions::PlanTableText(*check);
                else if (!problem.empty())
                    text += "\nPlan gegen Training: " + problem + "\n";
                // total.Count() already includes this file, so the first block gets no blank line
                // before it and each later one does. Count 1 gives none; count 2 gives one.
                Write((total.Count() > 1 ? "\n" : "") + TerminalSafe(head) + ")\n" + text);
            }
        }
        // The sum comes only when more than one file was read; unreadable files are not counted.
        if (total.Count() > 1) {
            const sessions::TZoneTime sum = total.Result();
            if (o.Json) {
                QJsonObject j = ZoneTimeJson(sum, a.Zones);
                j.insert(QLatin1String("total"), true);
                j.insert(QLatin1String("files"), int(total.Count()));
                Write(JsonText(j) + "\n");
            } else {
                Write("\nGesamt (" + std::to_string(total.Count()) + " Dateien)\n" +
                      ZoneTimeText(sum, a.Zones));
            }
        }
    });
    // A failure from RunForAthlete returns at once, before the flush.
    if (status != ExitOk)
        return status;
    if (!Flush())
        return ExitFailed;
    return bad ? ExitFailed : ExitOk;
}

} // namespace cli
