// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads a table of athletes row by row, in constant memory.

#include "cli/Athlete.h"
#include "cli/Csv.h"

namespace cli {

class TAthleteTable {
public:
    // Reads the header from in; throws ETableError when the table cannot be used.
    explicit TAthleteTable(std::FILE* in);

    // Reads the next row. Returns false at the end. Otherwise error is empty and athlete holds
    // the row's inputs and zones, or error holds one German message naming the line.
    bool Next(TAthlete& athlete, std::string& error);

    char Separator() const { return FReader.Separator(); }
    // Whether the table has a session column.
    bool HasSessions() const { return FSession >= 0; }
    int LineNumber() const { return FReader.LineNumber(); }

private:
    TCsvReader FReader;
    std::size_t FColumns = 0;
    int FName = -1, FHFmax = -1, FAge = -1, FLevel = -1, FGender = -1, FSport = -1, FSession = -1;
    std::vector<std::string> FFields;
};

} // namespace cli
