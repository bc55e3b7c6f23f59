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

int RunSession(const TOptions& o) {
    bool bad = false;
    const int status = RunForAthlete(o, [&](const TAthlete& a) {
        // A running total: memory stays the same for ten files or ten thousand.
        sessions::TZoneTimeSum total;
        for (const std::string& path : o.Sessions) {
            sessions::TFormat format = sessions::TFormat::Fit;
            sessions::TZoneTime t;
            try {
                t = sessions::ZoneTimeOfFile(path, a.Zones, {}, &format);
            } catch (const sessions::ESessionError& e) {
                Complain(e.Message().toStdString());
                bad = true;
                continue;
            }
            total.Add(t);
            const std::string warning = sessions::TruncationText(t);
            if (!warning.empty()) {
                Complain(TerminalSafe(path) + ": " + warning + ".");
                bad = bad || o.Strict;
            }
            if (o.Json) {
                QJsonObject j = ZoneTimeJson(t, a.Zones);
                j.insert(QLatin1String("file"), QString::fromLocal8Bit(path.c_str()));
                j.insert(QLatin1String("format"), QLatin1String(sessions::FormatName(format)));
                Write(JsonText(j) + "\n");
            } else {
                std::string head = "Datei " + path + " (" + sessions::FormatName(format);
                if (t.Sport >= 0)
                    head += ", " + sessions::SportLabel(t.Sport, t.SubSport);
                Write((total.Count() > 1 ? "\n" : "") + TerminalSafe(head) + ")\n" +
                      ZoneTimeText(t, a.Zones));
            }
        }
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
    if (status != ExitOk)
        return status;
    if (!Flush())
        return ExitFailed;
    return bad ? ExitFailed : ExitOk;
}

} // namespace cli
