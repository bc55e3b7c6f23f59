// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of recorded sessions and workouts.
#include "cli/Options.h"
#include "platform/TextRules.h"
#include "sessions/Workout.h"

#include <QCommandLineParser>

namespace cli {

// Nine options take a value; --strict and --max-hr are flags.
void AddSessionOptions(QCommandLineParser& parser) {
    for (const char* name : {"session", "workout", "workout-dir", "plan", "minutes", "repeats",
                             "rest", "plan-file", "target"})
        parser.addOption(
            QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("WERT")));
    parser.addOption(QCommandLineOption(QStringLiteral("strict")));
    parser.addOption(QCommandLineOption(QStringLiteral("max-hr")));
}

// o.Import is read here, so it must be filled before this call; otherwise the import's paths would
// be taken as sessions.
void ReadSessionOptions(const QCommandLineParser& parser, TOptions& o) {
    for (const QString& v : parser.values(QStringLiteral("session")))
        o.Sessions.push_back(ToBytes(v));
    // After --import, further paths are the import's.
    const QStringList rest = o.Import.empty() ? parser.positionalArguments() : QStringList();
    // Loose paths are accepted only next to at least one --session. "--session a.fit b.fit" reads
    // both, while "b.fit" alone is refused as an unknown option.
    if (!rest.isEmpty() && o.Sessions.empty())
        throw EUsageError("unbekannte Option '" + ToBytes(rest.first()) + "'");
    for (const QString& v : rest)
        o.Sessions.push_back(ToBytes(v));
    o.Strict = parser.isSet(QStringLiteral("strict"));
    o.MaxHr = parser.isSet(QStringLiteral("max-hr"));
    const auto text = [&](const char* name) { return OptionBytes(parser, name); };
    o.PlanFile = text("plan-file");
    o.Workout = text("workout");
    o.WorkoutDir = text("workout-dir");
    // An absent --plan becomes the empty string, which the checks treat as not given.
    o.Plan = text("plan").value_or(std::string());
    o.Target = text("target");
    // An absent option gives nullopt, and one that is present but not a whole number is a usage
    // error at once. Ranges wait for CheckSessionOptions, where they depend on the plan.
    const auto number = [&](const char* name) -> std::optional<int> {
        const auto t = text(name);
        if (!t)
            return std::nullopt;
        const auto v = platform::TryUtf8ToInt(*t);
        if (!v)
            throw EUsageError(std::string("--") + name + " erwartet eine ganze Zahl, nicht '" + *t +
                              "'");
        return *v;
    };
    o.Minutes = number("minutes");
    o.Repeats = number("repeats");
    o.Rest = number("rest");
}

void CheckMaxHrOptions(const TOptions& o) {
    // Exactly one of sessions and athlete must be given. Both given makes false == false, and
    // neither makes true == true; each is an error. Sessions alone makes false == true and passes.
    if (o.Sessions.empty() == !o.DiaryAthlete)
        throw EUsageError("--max-hr braucht entweder --session DATEI... oder --athlete NAME "
                          "(mit --diary)");
    if (o.Diary && !o.DiaryAthlete)
        throw EUsageError("--max-hr mit --diary braucht --athlete NAME");
    if (o.Csv || o.Chart || o.Report || o.ReportDir || o.Overview || o.Workout || o.WorkoutDir ||
        o.PlanFile || o.Strict || o.DiaryCommand() || o.Squad || o.HFmax || o.Age)
        throw EUsageError("--max-hr bitte nur mit --session oder --diary/--athlete und --json");
}

// Goes through the rules in order and throws EUsageError at the first one broken, so the user sees
// one message at a time.
void CheckSessionOptions(const TOptions& o) {
    if (o.Strict && o.Sessions.empty())
        throw EUsageError("--strict gehört zu --session");
    if (o.PlanFile && (o.Sessions.empty() || o.Report))
        throw EUsageError("--plan-file gehört zu --session (ohne --report)");
    if (!o.Sessions.empty()) {
        if (o.Csv)
            throw EUsageError("--session gilt für einen Sportler; eine Tabelle nennt ihre "
                              "Aufzeichnungen in der Spalte session");
        if (o.Chart || o.Overview || o.Workout)
            throw EUsageError("--session bitte ohne --chart, --overview und --workout");
        if (o.Report && o.Sessions.size() != 1)
            throw EUsageError("--report druckt eine Aufzeichnung: --session mit genau einer Datei");
    }
    // Workout mode is --workout alone, or --workout-dir together with a --csv table.
    const bool workout = o.Workout || o.WorkoutDir;
    if (o.WorkoutDir && !o.Csv)
        throw EUsageError("--workout-dir braucht eine Tabelle mit --csv");
    if (o.Workout && o.Csv)
        throw EUsageError(
            "für eine Tabelle ist --workout-dir VERZEICHNIS gedacht, nicht --workout");
    if (workout && (o.Chart || o.Report || o.ReportDir || o.Overview || o.Json))
        throw EUsageError("--workout und --workout-dir bitte ohne --chart, --report, --report-dir, "
                          "--overview und --json");
    // The options that shape a plan are refused outside workout mode.
    if (!workout && (!o.Plan.empty() || o.Minutes || o.Repeats || o.Rest || o.Target))
        throw EUsageError("--plan, --minutes, --repeats, --rest und --target gehören zu "
                          "--workout oder --workout-dir");
    if (o.Target && !sessions::ParseTargetForm(*o.Target))
        throw EUsageError("--target kennt bpm und percent, nicht '" + *o.Target + "'");
    if (!workout)
        return;
    // In workout mode, --plan must name a plan that ParsePlan knows. --repeats and --rest then fit
    // only the interval plan.
    if (o.Plan.empty())
        throw EUsageError("--workout braucht --plan ga1, ga12 oder intervalle");
    const auto plan = sessions::ParsePlan(o.Plan);
    if (!plan)
        throw EUsageError("--plan kennt ga1, ga12 und intervalle, nicht '" + o.Plan + "'");
    if (*plan != sessions::TPlan::Intervals && (o.Repeats || o.Rest))
        throw EUsageError("--repeats und --rest gehören zu --plan intervalle");
    // Bounds are inclusive, and an option not given always passes. With b.Min 10 and b.Max 90,
    // both 10 and 90 pass while 9 is refused.
    const auto check = [](const std::optional<int>& v, const sessions::TLimits& b, const char* name,
                          const char* unit) {
        if (v && (*v < b.Min || *v > b.Max))
            throw EUsageError(std::string("--") + name + " erwartet " + std::to_string(b.Min) +
                              " bis " + std::to_string(b.Max) + " " + unit + ", nicht " +
                              std::to_string(*v));
    };
    // The allowed minutes depend on the chosen plan; repeats and rest have fixed limits.
    check(o.Minutes, sessions::MinutesLimits(*plan), "minutes", "Minuten");
    check(o.Repeats, sessions::RepeatsLimits, "repeats", "Intervalle");
    check(o.Rest, sessions::RestLimits, "rest", "Minuten");
}

} // namespace cli
