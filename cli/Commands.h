#pragma once
// The companion's commands. Each returns the process exit status.

#include "Options.h"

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
int RunSquad(const TOptions& o);

// Writes a message line to standard error, prefixed with the program's name.
void Complain(const std::string& message);

} // namespace cli
