// SPDX-License-Identifier: GPL-3.0-or-later
// The athlete's own maximum and resting rate, found in recordings or in a diary's originals.
#include "cli/Commands.h"
#include "cli/SessionTable.h"
#include "diary/Diary.h"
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

struct TFound {
    int Rate = sessions::NoHeartRate;
    std::int64_t AtMs = 0;
    std::string File;
};

// The higher (or, for the rest, lower) figure wins; of equal ones the earlier.
void Keep(TFound& best, int rate, std::int64_t atMs, const std::string& file, bool higher) {
    if (rate == sessions::NoHeartRate)
        return;
    const bool better = best.Rate == sessions::NoHeartRate ||
                        (higher ? rate > best.Rate : rate < best.Rate) ||
                        (rate == best.Rate && atMs < best.AtMs);
    if (better)
        best = {rate, atMs, file};
}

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

int RunMaxHr(const TOptions& o) {
    TFound max, rest;
    bool bad = false;
    const auto add = [&](const sessions::TZoneTime& t, const std::string& file) {
        Keep(max, t.Held.Max, t.Held.MaxAtMs, file, true);
        Keep(rest, t.Held.Rest, t.Held.RestAtMs, file, false);
    };
    // The zones play no part here: any will do.
    const zones::TZoneBounds zones{};
    if (!o.Sessions.empty()) {
        for (const std::string& path : o.Sessions) {
            try {
                add(sessions::ZoneTimeOfFile(path, zones), path);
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
            if (!athlete) {
                Complain("Im Tagebuch gibt es keinen Sportler \"" + *o.DiaryAthlete + "\".");
                return ExitFailed;
            }
            for (const diary::TStoredSession& s : d.Sessions(athlete->Id)) {
                const QByteArray bytes = d.Original(s.Id);
                const std::string file = s.FileName.toStdString();
                sessions::TZoneTimer timer(zones);
                try {
                    sessions::ReadSessionBytes(
                        std::string_view(bytes.constData(), std::size_t(bytes.size())), file,
                        timer);
                } catch (const sessions::ESessionError& e) {
                    Complain(e.Message().toStdString());
                    bad = true;
                    continue;
                }
                add(timer.Result(), file);
            }
        } catch (const platform::EAppError& e) {
            Complain(e.Message().toStdString());
            return ExitFailed;
        }
    }
    std::string out;
    if (o.Json) {
        QJsonObject j;
        const auto rate = [](const TFound& f) {
            return f.Rate == sessions::NoHeartRate ? QJsonValue() : QJsonValue(f.Rate);
        };
        j.insert(QLatin1String("hr_max_held"), rate(max));
        j.insert(QLatin1String("at"),
                 max.Rate == sessions::NoHeartRate ? QJsonValue() : QJsonValue(Iso(max.AtMs)));
        j.insert(QLatin1String("file"), max.Rate == sessions::NoHeartRate
                                            ? QJsonValue()
                                            : QJsonValue(QString::fromLocal8Bit(max.File.c_str())));
        j.insert(QLatin1String("hr_rest"), rate(rest));
        if (rest.Rate != sessions::NoHeartRate) {
            j.insert(QLatin1String("rest_at"), Iso(rest.AtMs));
            j.insert(QLatin1String("rest_file"), QString::fromLocal8Bit(rest.File.c_str()));
        }
        out = JsonText(j) + "\n";
    } else {
        out = max.Rate == sessions::NoHeartRate
                  ? "Höchste gehaltene Herzfrequenz: keine, die " +
                        std::to_string(sessions::HeldMaxMs / 1000) + " s lang gehalten wurde\n"
                  : "Höchste gehaltene Herzfrequenz: " + std::to_string(max.Rate) + " s/min am " +
                        Moment(max.AtMs) + " (" + TerminalSafe(max.File) + ")\n";
        out += rest.Rate == sessions::NoHeartRate
                   ? "Ruhepuls: keine Minute in Ruhe aufgezeichnet\n"
                   : "Ruhepuls: " + std::to_string(rest.Rate) + " s/min am " + Moment(rest.AtMs) +
                         " (" + TerminalSafe(rest.File) + ")\n";
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        Complain(std::string("Schreibfehler auf der Standardausgabe: ") + std::strerror(errno));
        return ExitFailed;
    }
    return bad ? ExitFailed : ExitOk;
}

} // namespace cli
