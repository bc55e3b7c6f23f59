// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The companion's commands. Each returns the process exit status.

#include "cli/Athlete.h"
#include "cli/Options.h"

#include <cstdio>
#include <functional>
#include <memory>

class QGuiApplication;
class QString;

namespace cli {

// Exit statuses.
constexpr int ExitOk = 0;
constexpr int ExitFailed = 1; // bad rows, files that cannot be read or written
constexpr int ExitUsage = 2;

// One athlete from the options, printed as lines or JSON.
int RunZones(const TOptions& o);
// A table of athletes from --csv, written as a table or JSON array.
int RunTable(const TOptions& o);

// The chart as a picture file (--chart), one recommendation as PDF (--report), one
// recommendation per table row (--csv with --report-dir).
int RunChart(const TOptions& o);
int RunReport(const TOptions& o);
// The squad makes its QGuiApplication itself through makeApplication: once with one job, once
// in each worker process with more (the table is read before the workers start).
using TApplicationMaker = std::function<std::unique_ptr<QGuiApplication>()>;
int RunSquad(const TOptions& o, const TApplicationMaker& makeApplication);
// The whole table on one sheet of A4 pages (--csv with --overview).
int RunOverview(const TOptions& o);

// Time in zone of recorded sessions (--session), printed as lines or JSON.
int RunSession(const TOptions& o);
// A FIT workout for one athlete (--workout) or one per table row (--csv with --workout-dir).
int RunWorkout(const TOptions& o);
int RunWorkoutSquad(const TOptions& o);

// The training diary: --import, --sessions, --from, --backup, --upgrade.
int RunDiary(const TOptions& o);
// Where --diary points (the user's own diary without it).
QString DiaryLocation(const TOptions& o);

// The season of an athlete in the diary (--season): weeks as a table or JSON.
int RunSeason(const TOptions& o);

// The highest rate held and the resting rate of recordings or a diary's sessions (--max-hr).
int RunMaxHr(const TOptions& o);

// Writes a message line to standard error, prefixed with the program's name.
void Complain(const std::string& message);

// The athlete the options describe: HFmax read by the whole-number rule (throws
// platform::EConvertError) or estimated from the age, and the zones.
TAthlete AthleteFromOptions(const TOptions& o);

// Runs a command for the athlete of the options: a text that is not a whole number is a
// wrong command line (status 2), any other failure is reported with status 1.
int RunForAthlete(const TOptions& o, const std::function<void(const TAthlete&)>& command);

// A C stream that closes itself; one on standard input leaves it open.
using TFileHandle = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
// The table named by --csv ("-" for standard input). Null after a German complaint when
// the file cannot be opened.
TFileHandle OpenTable(const std::string& path);

} // namespace cli
