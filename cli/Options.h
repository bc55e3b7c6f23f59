// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The companion's command line.

#include "charttools/PictureFormat.h"

#include <QSize>

class QCommandLineParser;
class QDate;

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace cli {

// A command line that cannot be used; the message is one German line.
class EUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TOptions {
    bool Help = false;
    bool Version = false;
    bool Json = false;
    std::optional<std::string> HFmax; // text, read by the whole-number rule
    std::optional<std::string> Age;
    int Level = 3;
    int Gender = 0;
    int Sport = 0;
    std::optional<std::string> Csv;                   // path or "-"
    std::optional<std::string> Chart;                 // picture path
    std::optional<charttools::TPictureFormat> Format; // with --chart, always set
    QSize Size{800, 600};
    std::optional<std::string> Report; // PDF path
    std::optional<std::string> Name;
    std::optional<std::string> ReportDir;  // one PDF per table row
    int Jobs = 0;                          // pages written at once; 0: one per processor core
    std::optional<std::string> Overview;   // the whole table on one sheet (PDF path)
    bool Landscape = false;                // the overview's pages turned on their side
    std::vector<std::string> Sessions;     // recorded sessions: time in zone (--session)
    bool Strict = false;                   // a file cut short fails the run (--strict)
    std::optional<std::string> PlanFile;   // the workout the sessions followed (--plan-file)
    bool MaxHr = false;                    // the athlete's own maximum and resting rate
    std::optional<std::string> Workout;    // a FIT workout file for one athlete
    std::optional<std::string> WorkoutDir; // one FIT workout per table row
    std::string Plan;                      // ga1, ga12 or intervalle
    std::optional<int> Minutes, Repeats, Rest;
    std::optional<std::string> Target; // bpm or percent (--target)
    // The training diary.
    std::optional<std::string> Diary;        // path or postgresql:// address
    std::vector<std::string> Import;         // files, folders, archives to import
    std::optional<std::string> DiaryAthlete; // --athlete NAME
    bool ListSessions = false;               // --sessions
    std::optional<std::string> From;         // a setting's first day
    std::optional<std::string> Squad;        // a new athlete's squad on a server
    bool GenderGiven = false;
    std::optional<std::string> Backup;
    bool Upgrade = false;
    // The season of an athlete in the diary.
    bool Season = false;                     // --season
    int Weeks = 12;                          // --weeks
    std::optional<std::string> WeeksGiven;   // as given, checked with the other options
    std::optional<std::string> Until;        // a day of the last week
    std::optional<std::string> SeasonReport; // the season page (PDF)
    std::optional<std::string> SeasonDir;    // one season page per table row
    // Whether a diary command was asked for.
    bool DiaryCommand() const {
        return !Import.empty() || ListSessions || From || Backup || Upgrade;
    }
};

// Reads the arguments (without the program name). Throws EUsageError.
TOptions ParseOptions(const std::vector<std::string>& args);

// The options for recorded sessions and workouts: added to the parser, then read from it
// (with the positional arguments, which only --session takes) and checked. Throw EUsageError.
void AddSessionOptions(QCommandLineParser& parser);
void ReadSessionOptions(const QCommandLineParser& parser, TOptions& o);
void CheckSessionOptions(const TOptions& o);
// --max-hr takes either --session FILE... or --diary/--athlete NAME, nothing else.
void CheckMaxHrOptions(const TOptions& o);

// The options of the training diary, read before the session options so that the paths
// after --import are its own. Throw EUsageError.
void AddDiaryOptions(QCommandLineParser& parser);
void ReadDiaryOptions(const QCommandLineParser& parser, TOptions& o);
void CheckDiaryOptions(const TOptions& o);

// The season's options (--season, --weeks, --until, --season-report, --season-dir).
// Throw EUsageError; the check reads --weeks into Weeks.
void AddSeasonOptions(QCommandLineParser& parser);
void ReadSeasonOptions(const QCommandLineParser& parser, TOptions& o);
void CheckSeasonOptions(TOptions& o);
// An argument as its bytes: the parser holds each byte as one Latin-1 character.
std::string ToBytes(const QString& text);
// The value of the option name as bytes, or nothing when it is not given.
std::optional<std::string> OptionBytes(const QCommandLineParser& parser, const char* name);
// A day as an option gives it ("2026-03-01" or "1.3.2026"); throws EUsageError naming the
// option ("--from", "--until").
QDate ParseDayOption(const std::string& text, const char* option);

// The German help text.
const char* HelpText();

} // namespace cli
