// SPDX-License-Identifier: GPL-3.0-or-later
// The season's options on the command line, read where every option is read; the season
// itself is drawn and printed by the drawing part.
#include "cli/Commands.h"
#include "cli/Options.h"
#include "platform/TextRules.h"

#include <QCommandLineParser>
#include <QDate>

namespace cli {

namespace {

// Accepts whole numbers from 1 to 104 as TryUtf8ToInt reads them. "52" gives 52, while "0", "105"
// or text that is no integer is a usage error naming the text.
int ParseWeeks(const std::string& text) {
    const auto v = platform::TryUtf8ToInt(text);
    if (!v || *v < 1 || *v > 104)
        throw EUsageError("--weeks erwartet eine ganze Zahl von 1 bis 104, nicht '" + text + "'");
    return *v;
}

} // namespace

void AddSeasonOptions(QCommandLineParser& parser) {
    parser.addOption(QCommandLineOption(QStringLiteral("season")));
    for (const char* name : {"weeks", "until", "season-report", "season-dir"})
        parser.addOption(
            QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("WERT")));
}

// Only records the raw texts; their checks wait for CheckSeasonOptions. A report path of "-"
// becomes /dev/stdout, so the PDF goes to standard output.
void ReadSeasonOptions(const QCommandLineParser& parser, TOptions& o) {
    const auto text = [&](const char* name) { return OptionBytes(parser, name); };
    o.Season = parser.isSet(QStringLiteral("season"));
    o.WeeksGiven = text("weeks");
    o.Until = text("until");
    o.SeasonReport = text("season-report");
    o.SeasonDir = text("season-dir");
    if (o.SeasonReport == "-")
        o.SeasonReport = "/dev/stdout";
}

// --season-dir switches the season on by itself; without it or --season, the season-only options
// are an error. --season-dir needs --csv, --season needs --athlete, and options of other commands
// are refused.
void CheckSeasonOptions(TOptions& o) {
    if (!o.Season && !o.SeasonDir) {
        if (o.WeeksGiven || o.Until || o.SeasonReport)
            throw EUsageError("--weeks, --until und --season-report gehören zu --season");
        return;
    }
    if (o.WeeksGiven)
        o.Weeks = ParseWeeks(*o.WeeksGiven);
    // The result is dropped: this only checks the day now, and SeasonFromDiary parses it again for
    // use.
    if (o.Until)
        ParseDayOption(*o.Until, "--until");
    if (o.SeasonDir) {
        if (!o.Csv)
            throw EUsageError("--season-dir braucht eine Tabelle mit --csv");
        if (o.DiaryAthlete || o.SeasonReport || o.Json)
            throw EUsageError("--season-dir schreibt eine Seite je Zeile der Tabelle; "
                              "--athlete, --season-report und --json passen nicht dazu");
    } else if (!o.DiaryAthlete) {
        throw EUsageError("--season braucht --athlete NAME");
    }
    if (o.SeasonReport && o.Json)
        throw EUsageError("--season-report und --json bitte einzeln verwenden");
    // --csv is allowed here only as the squad table of --season-dir.
    if (o.DiaryCommand() || !o.Sessions.empty() || (o.Csv && !o.SeasonDir) || o.Chart || o.Report ||
        o.ReportDir || o.Overview || o.Workout || o.WorkoutDir || o.HFmax || o.Age || o.MaxHr)
        throw EUsageError("--season nimmt nur --diary, --athlete, --weeks, --until, --json und "
                          "--season-report (oder --csv mit --season-dir)");
}

} // namespace cli
