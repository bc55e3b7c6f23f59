// SPDX-License-Identifier: GPL-3.0-or-later
// The season of one athlete from the diary: the weeks as a table or JSON, and the printed
// season page.
#include "cli/Athlete.h"
#include "cli/AthleteTable.h"
#include "cli/Commands.h"
#include "cli/Csv.h"
#include "cli/SafeFileName.h"
#include "cli/SessionTable.h"
#include "diary/Season.h"
#include "platform/TextRules.h"
#include "report/PageRenderer.h"
#include "report/SeasonPage.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace cli {

namespace {

// Declared here so that Squad, which comes first, can build each row's season; it throws
// diary::EDiaryError when the diary knows no athlete of that name.
diary::TSeason SeasonFromDiary(diary::TDiary& d, const QString& name, const TOptions& o);

QString Utf8(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// Figures with two decimals, as tables and JSON give them.
double Rounded(double v) {
    // Rounds to hundredths, halves away from zero: 3.14159 becomes 314.159, then 314, then 3.14.
    return std::round(v * 100) / 100;
}

// Rounds, prints exactly two decimals and puts in the given decimal mark: 7.5 with ',' gives
// "7,50", and -1.234 gives "-1,23".
std::string Decimal(double v, char point) {
    std::string s = QString::number(Rounded(v), 'f', 2).toStdString();
    if (point != '.')
        for (char& c : s)
            if (c == '.')
                c = point;
    return s;
}

std::string Seconds(std::int64_t ms) {
    // Rounds to the nearest whole second, halves up: 1499 ms gives 1999 / 1000 = 1, and 1500 ms
    // gives 2000 / 1000 = 2.
    return std::to_string((ms + 500) / 1000);
}

std::string Tenths(int tenths, char point) {
    // Prints tenths of a percent with one decimal: 437 with ',' gives "43" + ',' + "7" = "43,7".
    return std::to_string(tenths / 10) + point + std::to_string(tenths % 10);
}

// Uses ';' between fields, so the ',' decimal mark never splits a field. Writes a heading row,
// then one record per week in the order of s.Weeks.
std::string Table(const diary::TSeason& s) {
    const char separator = ';', point = ',';
    std::vector<std::string> heads{"week_start", "sessions", "moving_s"};
    // Each row pushes w.BandMs and then ShareTenths(w.BandMs) in index order, so both must hold
    // one value per band, in the order of these headings.
    for (int b = 0; b < sessions::BandCount; ++b)
        heads.push_back(std::string(BandKey(sessions::TBand(b))) + "_s");
    for (int b = 0; b < sessions::BandCount; ++b)
        heads.push_back(std::string(BandKey(sessions::TBand(b))) + "_pct");
    heads.emplace_back("load");
    // The trimp column exists only when the season has trimp at all. A week without a value gets
    // an empty field, as it does for monotony or strain, so every record keeps the heading's field
    // count.
    if (s.HasTrimp)
        heads.emplace_back("trimp");
    for (const char* h : {"fitness", "fatigue", "form", "monotony", "strain", "warning"})
        heads.emplace_back(h);
    std::string out;
    AppendCsvRecord(out, heads, separator);
    for (const diary::TSeasonWeek& w : s.Weeks) {
        std::vector<std::string> f{w.Start.toString(Qt::ISODate).toStdString(),
                                   std::to_string(w.Sessions.size()), Seconds(w.MovingMs)};
        for (std::int64_t ms : w.BandMs)
            f.push_back(Seconds(ms));
        for (int tenths : sessions::ShareTenths(w.BandMs))
            f.push_back(Tenths(tenths, point));
        f.push_back(Decimal(w.Load, point));
        if (s.HasTrimp)
            f.push_back(w.Trimp ? Decimal(*w.Trimp, point) : std::string());
        f.push_back(Decimal(w.Fitness, point));
        f.push_back(Decimal(w.Fatigue, point));
        f.push_back(Decimal(w.Form(), point));
        f.push_back(w.Monotony ? Decimal(*w.Monotony, point) : std::string());
        f.push_back(w.Strain ? Decimal(*w.Strain, point) : std::string());
        f.push_back(w.Warning ? "ja" : "nein");
        AppendCsvRecord(out, f, separator);
    }
    return out;
}

// Gives the weeks of Table as JSON, with these differences: band and moving seconds are unrounded
// ms / 1000, percent is tenths / 10, and a missing value is null. It also adds the zone settings
// per period and the season's distribution.
QJsonObject Json(const diary::TSeason& s) {
    QJsonArray weeks;
    for (const diary::TSeasonWeek& w : s.Weeks) {
        QJsonArray bands;
        const auto shares = sessions::ShareTenths(w.BandMs);
        for (int b = 0; b < sessions::BandCount; ++b)
            bands.append(
                QJsonObject{{QLatin1String("band"), QLatin1String(BandKey(sessions::TBand(b)))},
                            {QLatin1String("seconds"), double(w.BandMs[std::size_t(b)]) / 1000},
                            {QLatin1String("percent"), shares[std::size_t(b)] / 10.0}});
        const auto optional = [](const std::optional<double>& v) {
            return v ? QJsonValue(Rounded(*v)) : QJsonValue(QJsonValue::Null);
        };
        QJsonObject week{{QLatin1String("start"), w.Start.toString(Qt::ISODate)},
                         {QLatin1String("sessions"), double(w.Sessions.size())},
                         {QLatin1String("moving_seconds"), double(w.MovingMs) / 1000},
                         {QLatin1String("bands"), bands},
                         {QLatin1String("load"), Rounded(w.Load)},
                         {QLatin1String("fitness"), Rounded(w.Fitness)},
                         {QLatin1String("fatigue"), Rounded(w.Fatigue)},
                         {QLatin1String("form"), Rounded(w.Form())},
                         {QLatin1String("monotony"), optional(w.Monotony)},
                         {QLatin1String("strain"), optional(w.Strain)},
                         {QLatin1String("warning"), w.Warning}};
        if (s.HasTrimp)
            week.insert(QLatin1String("trimp"), optional(w.Trimp));
        // Only a warning week carries rise_percent: Rise times 100 with one decimal, e.g. 0.1234
        // gives 123.4, rounded 123, then 12.3.
        if (w.Warning)
            week.insert(QLatin1String("rise_percent"), std::round(w.Rise * 1000) / 10);
        weeks.append(week);
    }
    QJsonArray settings;
    // One object per period of zone settings, with its days, HFmax, level and the bounds of the
    // three zones; resting_hr appears only where that setting has one.
    for (const diary::TSeasonZones& z : s.Zones) {
        QJsonObject setting{
            {QLatin1String("from"), z.From.toString(Qt::ISODate)},
            {QLatin1String("to"), z.To.toString(Qt::ISODate)},
            {QLatin1String("hfmax"), z.Setting.HFmax},
            {QLatin1String("level"), z.Setting.Level},
            {QLatin1String("zone1"), QJsonArray{z.Zones.Zone1Low, z.Zones.Zone1High}},
            {QLatin1String("zone2"), QJsonArray{z.Zones.Zone2Low, z.Zones.Zone2High}},
            {QLatin1String("zone3"), QJsonArray{z.Zones.Zone3Low, z.Zones.Zone3High}}};
        if (z.Setting.RestingHeartRate)
            setting.insert(QLatin1String("resting_hr"), *z.Setting.RestingHeartRate);
        settings.append(setting);
    }
    // These are picked by int(d.Kind), so the five names must stay in the order of that enum's
    // values, one name per value.
    static const char* const kinds[] = {"none", "polarised", "pyramidal", "threshold", "other"};
    const diary::TDistribution& d = s.Distribution;
    return QJsonObject{
        {QLatin1String("athlete"), s.Athlete.Name},
        {QLatin1String("weeks"), weeks},
        {QLatin1String("settings"), settings},
        {QLatin1String("distribution"),
         QJsonObject{{QLatin1String("kind"), QLatin1String(kinds[int(d.Kind)])},
                     {QLatin1String("text"), diary::DistributionText(d)},
                     {QLatin1String("leading_zone"), d.Leading},
                     {QLatin1String("zone_seconds"),
                      QJsonArray{double(d.ZoneMs[0]) / 1000, double(d.ZoneMs[1]) / 1000,
                                 double(d.ZoneMs[2]) / 1000}}}}};
}

// The flush forces out what is buffered, and ferror also reports a failed write from fwrite, since
// the stream's error flag stays set. A full disk thus ends in a message and false.
bool WriteOut(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        Complain(std::string("Schreibfehler auf der Standardausgabe: ") + std::strerror(errno));
        return false;
    }
    return true;
}

void WriteReport(const diary::TSeason& s, const std::string& path) {
    // The path bytes go through QFile::decodeName, the local file-name encoding, so a name that is
    // not valid UTF-8 still reaches the same file.
    report::WritePagePdf(report::SeasonPage(s), QFile::decodeName(path.c_str()));
}

// One page per athlete of the table, in the folder; a row whose athlete is not in the diary
// is named and the others still written.
int Squad(const TOptions& o, diary::TDiary& d) {
    TFileHandle in = OpenTable(*o.Csv);
    if (!in)
        return ExitFailed;
    const QString dir = QFile::decodeName(o.SeasonDir->c_str());
    if (!QDir().mkpath(dir)) {
        Complain("Das Verzeichnis '" + *o.SeasonDir + "' kann nicht angelegt werden.");
        return ExitFailed;
    }
    int failed = 0, written = 0;
    try {
        TAthleteTable table(in.get());
        // One set of used names serves the whole folder, so two athletes whose names give the same
        // file name, even in a different letter case, get "Name.pdf" and "Name (2).pdf".
        TUsedNames used;
        TAthlete athlete;
        std::string error;
        while (table.Next(athlete, error)) {
            if (!error.empty()) {
                Complain(error);
                ++failed;
                continue;
            }
            try {
                // Any EAppError while building or writing this page, such as an athlete missing
                // from the diary, costs only this row: it is reported and counted, and the loop
                // goes on.
                const diary::TSeason s = SeasonFromDiary(d, Utf8(athlete.Name), o);
                WriteReport(s, QFile::encodeName(QDir(dir).filePath(SafeFileName(
                                                     athlete.Name, used, QStringLiteral(".pdf"))))
                                   .toStdString());
                ++written;
            } catch (const platform::EAppError& e) {
                Complain(e.Message().toStdString());
                ++failed;
            }
        }
    } catch (const ETableError& e) {
        Complain(e.what());
        return ExitFailed;
    }
    // The summary goes to standard output only when no row failed. With any failure, the
    // short-circuit skips it and the exit is ExitFailed, as it is when writing the summary fails.
    return failed == 0 && WriteOut(std::to_string(written) + " Saisonübersichten in " +
                                   *o.SeasonDir + "\n")
               ? ExitOk
               : ExitFailed;
}

} // namespace

namespace {
diary::TSeason SeasonFromDiary(diary::TDiary& d, const QString& name, const TOptions& o) {
    const auto athlete = d.FindAthlete(name);
    if (!athlete)
        throw diary::EDiaryError(
            QStringLiteral("Im Tagebuch gibt es keinen Sportler „%1“.").arg(name));
    diary::TSeasonOptions options;
    options.Weeks = o.Weeks;
    options.Until = o.Until ? ParseDayOption(*o.Until, "--until") : QDate::currentDate();
    // A day's margin either side of the range for sessions whose own offset moves them.
    const QDate end = diary::WeekStart(options.Until).addDays(9);
    // The bound is midnight UTC at the start of that day. For a week starting on day W, sessions
    // are asked for up to W+9, so W+8, two days past the week's last day W+6, is still inside.
    const qint64 toMs = QDateTime(end, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    return diary::SeasonOf(*athlete, d.Settings(athlete->Id), d.CountedSessions(athlete->Id, toMs),
                           options);
}
} // namespace

// Opens the diary and then takes one of three paths. With --season-dir it writes one page per
// table row. Otherwise it writes a PDF with --season-report, or else JSON or the table on standard
// output. Any EAppError becomes a message and ExitFailed.
int RunSeason(const TOptions& o) {
    try {
        diary::TDiary d(DiaryLocation(o));
        if (o.SeasonDir)
            return Squad(o, d);
        // The dereference relies on CheckSeasonOptions, which demands --athlete whenever
        // --season-dir is absent.
        const diary::TSeason s = SeasonFromDiary(d, Utf8(*o.DiaryAthlete), o);
        if (o.SeasonReport) {
            WriteReport(s, *o.SeasonReport);
            return ExitOk;
        }
        return WriteOut(o.Json ? JsonText(Json(s)) + "\n" : Table(s)) ? ExitOk : ExitFailed;
    } catch (const platform::EAppError& e) {
        Complain(e.Message().toStdString());
        return ExitFailed;
    }
}

} // namespace cli
