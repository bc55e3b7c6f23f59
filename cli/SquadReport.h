// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a squad run goes, told on standard error: one job and many workers report through the
// same class, so that both tell the same in the same order.

#include <atomic>
#include <cstdio>
#include <string>

namespace cli {

// Counts the rows of a table file for the progress display (0 when unknown); stops counting
// when interrupted is set.
// in is the table as opened for reading.
int CountRows(const std::string& path, std::FILE* in, const std::atomic<int>& interrupted);

// The messages of the rows that failed and, on a terminal, a bar of the rows done so far.
class TSquadReport {
public:
    // progress: whether to show the bar; total: the rows expected, 0 when unknown.
    TSquadReport(bool progress, int total) : FProgress(progress), FTotal(total) {}

    // How one row's page ended: written when message is empty, failed otherwise.
    void Page(const std::string& message);
    // A row that failed: a bad row of the table, a page that could not be written, or the
    // table that cannot be read on.
    void Failed(const std::string& message);
    // rows rows of the table have been dealt with.
    void Progress(int rows);
    // Ends the progress line.
    void Finish();

    bool Ok() const { return FOk; }
    int Written() const { return FWritten; }

private:
    bool FProgress;
    int FTotal;
    bool FOk = true;
    int FWritten = 0;
};

} // namespace cli
