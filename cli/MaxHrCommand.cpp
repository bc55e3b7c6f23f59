// SPDX-License-Identifier: GPL-3.0-or-later
// The athlete's own maximum and resting rate, found in recordings or in a diary's originals.
#include "cli/Commands.h"
#include "cli/SessionTable.h"
#include "diary/Diary.h"
#include "diary/HeldSearch.h"
#include "platform/Errors.h"
#include "sessions/ZoneTime.h"

#include <QDateTime>
#include <QFile>
#include <QJsonObject>
#include <QJsonValue>
#include <cerrno>
#include <cstring>

namespace cli {

namespace {

// Shown in local time for people reading it, while the JSON output uses UTC.
std::string Moment(std::int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms)
        .toLocalTime()
        .toString(QStringLiteral("dd.MM.yyyy 'um' HH:mm:ss"))
        .toStdString();
}

QString Iso(std::int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate);
}

} // namespace

// Takes the recordings from --session or, when none are given, the originals of the --athlete's
// sessions in the diary. It reports the highest rate held and the resting rate.
int RunMaxHr(const TOptions& o) {
    diary::THeldSearch search;
    bool bad = false;
    if (!o.Sessions.empty()) {
        // The zones play no part here: any will do.
        const zones::TZoneBounds zones{};
        for (const std::string& path : o.Sessions) {
            // A file that cannot be read is reported and marks the run as failed, but the
            // remaining files are still searched.
            try {
                search.Add(sessions::ZoneTimeOfFile(path, zones).Held,
                           QByteArray(path.data(), qsizetype(path.size())));
            } catch (const sessions::ESessionError& e) {
                Complain(e.Message().toStdString());
                bad = true;
            }
        }
    } else {
        try {
            diary::TDiary d(DiaryLocation(o));
            const QString name = QString::fromUtf8(o.DiaryAthlete->c_str());
            const auto athlete = d.FindAthlete(name);
            // An unknown athlete ends at once, with no result printed.
            if (!athlete) {
                Complain("Im Tagebuch gibt es keinen Sportler \"" + *o.DiaryAthlete + "\".");
                return ExitFailed;
            }
            diary::THeldSearchResult result = diary::SearchHeldRates(d, athlete->Id);
            // Problems with single originals are reported but do not stop the search. What was
            // found is still printed, and the status is 1.
            for (const QString& problem : result.Problems) {
                Complain(problem.toStdString());
                bad = true;
            }
            search = result.Found;
        } catch (const platform::EAppError& e) {
            Complain(e.Message().toStdString());
            return ExitFailed;
        }
    }
    const diary::THeldFind& max = search.Max();
    const diary::THeldFind& rest = search.Rest();
    std::string out;
    // at and file are always present and null when no maximum was found. rest_at and rest_file are
    // left out entirely when no resting rate was found.
    if (o.Json) {
        QJsonObject j;
        const auto rate = [](const diary::THeldFind& f) {
            return f.Rate == sessions::NoHeartRate ? QJsonValue() : QJsonValue(f.Rate);
        };
        j.insert(QLatin1String("hr_max_held"), rate(max));
        j.insert(QLatin1String("at"),
                 max.Rate == sessions::NoHeartRate ? QJsonValue() : QJsonValue(Iso(max.AtMs)));
        j.insert(QLatin1String("file"), max.Rate == sessions::NoHeartRate
                                            ? QJsonValue()
                                            : QJsonValue(QString::fromLocal8Bit(max.FileName)));
        j.insert(QLatin1String("hr_rest"), rate(rest));
        if (rest.Rate != sessions::NoHeartRate) {
            j.insert(QLatin1String("rest_at"), Iso(rest.AtMs));
            j.insert(QLatin1String("rest_file"), QString::fromLocal8Bit(rest.FileName));
        }
        out = JsonText(j) + "\n";
    } else {
        // The text names the holding time as HeldMaxMs in whole seconds. File names pass through
        // TerminalSafe before they reach the terminal.
        out = max.Rate == sessions::NoHeartRate
                  ? "Höchste gehaltene Herzfrequenz: keine, die " +
                        std::to_string(sessions::HeldMaxMs / 1000) + " s lang gehalten wurde\n"
                  : "Höchste gehaltene Herzfrequenz: " + std::to_string(max.Rate) + " s/min am " +
                        Moment(max.AtMs) + " (" + TerminalSafe(max.FileName.toStdString()) + ")\n";
        out += rest.Rate == sessions::NoHeartRate
                   ? "Ruhepuls: keine Minute in Ruhe aufgezeichnet\n"
                   : "Ruhepuls: " + std::to_string(rest.Rate) + " s/min am " + Moment(rest.AtMs) +
                         " (" + TerminalSafe(rest.FileName.toStdString()) + ")\n";
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    // A failed write turns into status 1 even when every recording was read.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        Complain(std::string("Schreibfehler auf der Standardausgabe: ") + std::strerror(errno));
        return ExitFailed;
    }
    // Everything found is printed before this point, so a run with bad files still gives its
    // findings but ends with status 1.
    return bad ? ExitFailed : ExitOk;
}

} // namespace cli
