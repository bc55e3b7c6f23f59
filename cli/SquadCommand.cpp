// SPDX-License-Identifier: GPL-3.0-or-later
// One recommendation page per athlete of a table (--csv with --report-dir), written by this
// process or by worker processes, reported in the table's order either way.

#include "cli/AthleteTable.h"
#include "cli/Commands.h"
#include "cli/SafeFileName.h"
#include "cli/SquadReport.h"
#include "cli/StopOnInterrupt.h"
#include "cli/WorkerPool.h"
#include "cli/ZoneChart.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/TextRules.h"
#include "report/RecommendationReport.h"

#include <QDir>
#include <QGuiApplication>
#include <QScopeGuard>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace cli {

namespace {

// Squad pages are put in place in batches: each batch's files reach the disk together
// (one sync) before any of them takes an old file's place.
constexpr std::size_t KBatch = 32;

QByteArray PagePdf(report::TRecommendationReport& page, const TAthlete& a) {
    page.SetNameAthlete(QString::fromStdString(a.Name));
    page.SetDiscipline(QString::fromUtf8(zones::SportNames()[static_cast<std::size_t>(a.Sport)]));
    page.SetChartDrawing(ChartDrawing(a.Zones), ChartPictureSize);
    return page.Pdf();
}

std::string RowError(int line, const QString& message) {
    return "Zeile " + std::to_string(line) + ": " + platform::ErrorBoxText(message).toStdString();
}

// Writes the pages of a squad and tells, batch by batch, how each ended: the message of the
// row whose page could not be written, or an empty one. One job and each worker alike.
class TSquadPages {
public:
    using TDone = std::function<void(std::size_t row, const std::string& message)>;
    TSquadPages(const QString& dir, TDone done) : FDir(dir), FFiles(dir), FDone(std::move(done)) {}

    void Write(std::size_t row, int line, const TAthlete& a, const QString& path) {
        try {
            FFiles.Write(path, PagePdf(FPage, a));
            FBatch.push_back({row, line, path, {}});
        } catch (const platform::EAppError& e) {
            FBatch.push_back({row, line, path, RowError(line, e.Message())});
        }
        if (FBatch.size() >= KBatch)
            Flush();
    }

    // Puts the written pages in place and reports the batch.
    void Flush() {
        const auto failed = FFiles.Commit();
        for (TEntry& entry : FBatch) {
            for (const auto& [path, message] : failed)
                if (entry.Message.empty() && (path == entry.Path || path == FDir))
                    entry.Message = RowError(entry.Line, message);
            FDone(entry.Row, entry.Message);
        }
        FBatch.clear();
    }

private:
    struct TEntry {
        std::size_t Row;
        int Line;
        QString Path;
        std::string Message;
    };
    QString FDir;
    report::TRecommendationReport FPage;
    platform::TDeferredWrites FFiles;
    TDone FDone;
    std::vector<TEntry> FBatch;
};

// Writes the pages in this process while the table is read.
void WritePagesHere(TAthleteTable& table, const QString& dir, TSquadReport& report,
                    const TApplicationMaker& makeApplication) {
    const auto app = makeApplication();
    TUsedNames used;
    TAthlete a;
    std::string error;
    int rows = 0;
    TSquadPages writer(dir, [&](std::size_t, const std::string& message) { report.Page(message); });
    // A table that cannot be read on still gets the pages written before put in place.
    const auto flushAtEnd = qScopeGuard([&] { writer.Flush(); });
    while (!GInterrupted && table.Next(a, error)) {
        ++rows;
        if (!error.empty()) {
            // Pages before the bad row are reported first, as in the table.
            writer.Flush();
            report.Failed(error);
            continue;
        }
        writer.Write(0, table.LineNumber(), a,
                     QDir(dir).filePath(SafeFileName(a.Name, used, QStringLiteral(".pdf"))));
        report.Progress(rows);
    }
}

// One row of a squad table, read before the workers start: a message for a row that cannot
// be used, or the athlete and the name of their file.
struct TSquadRow {
    int Line = 0;
    std::string Error;
    TAthlete Athlete;
    QString Path;
};

// The whole table, with the names of the files given in the table's order as one process
// would; pages holds the indices of the rows that get a page. A table that cannot be read
// on (a line too long, a read error) ends in a row with that message: the rows before it
// are written all the same, as one process writes them.
std::vector<TSquadRow> ReadSquadRows(TAthleteTable& table, const QString& dir,
                                     std::vector<std::size_t>& pages) {
    std::vector<TSquadRow> rows;
    TUsedNames used;
    TAthlete a;
    std::string error;
    try {
        while (!GInterrupted && table.Next(a, error)) {
            TSquadRow row;
            row.Line = table.LineNumber();
            if (!error.empty()) {
                row.Error = std::move(error);
            } else {
                row.Athlete = a;
                row.Path = QDir(dir).filePath(SafeFileName(a.Name, used, QStringLiteral(".pdf")));
                pages.push_back(rows.size());
            }
            rows.push_back(std::move(row));
        }
    } catch (const ETableError& e) {
        TSquadRow row;
        row.Line = table.LineNumber();
        row.Error = e.what();
        rows.push_back(std::move(row));
    }
    return rows;
}

// The work of one worker process: its own application, every workers-th page from the
// worker-th on, until done or interrupted.
int WritePagesInWorker(const std::vector<TSquadRow>& rows, const std::vector<std::size_t>& pages,
                       std::size_t worker, std::size_t workers, const QString& dir,
                       const TSendOutcome& send, const TApplicationMaker& makeApplication) {
    try {
        const auto app = makeApplication();
        bool sent = true;
        TSquadPages writer(dir, [&](std::size_t row, const std::string& message) {
            sent = sent && send(row, message);
        });
        for (std::size_t k = worker; k < pages.size() && !GInterrupted && sent; k += workers) {
            const TSquadRow& row = rows[pages[k]];
            writer.Write(pages[k], row.Line, row.Athlete, row.Path);
        }
        // Interrupted or not, the pages written so far are put in place whole.
        writer.Flush();
        return sent ? 0 : 1;
    } catch (const std::exception& e) {
        Complain(platform::ErrorBoxText(platform::ExceptionMessage(e)).toStdString());
        return 1;
    }
}

// Writes the pages of a squad table in worker processes and reports rows in table order, as
// one process would. Returns false when a worker went missing or failed.
bool WritePagesInWorkers(TAthleteTable& table, const QString& dir, int jobs, TSquadReport& report,
                         const TApplicationMaker& makeApplication) {
    std::vector<std::size_t> pages;
    const std::vector<TSquadRow> rows = ReadSquadRows(table, dir, pages);

    std::vector<char> done(rows.size(), 0);
    std::vector<std::string> messages(rows.size());
    std::size_t next = 0; // the first row not reported yet
    const auto reportRow = [&](std::size_t i) {
        if (!rows[i].Error.empty())
            report.Failed(rows[i].Error);
        else
            report.Page(messages[i]);
        report.Progress(static_cast<int>(i + 1));
    };
    const auto reportReady = [&] {
        for (; next < rows.size() && (!rows[next].Error.empty() || done[next]); ++next)
            reportRow(next);
    };

    const std::size_t workerCount = std::min(pages.size(), static_cast<std::size_t>(jobs));
    const TWorkerPoolEnd end = RunWorkerPool(
        workerCount,
        [&](std::size_t worker, std::size_t workers, const TSendOutcome& send) {
            return WritePagesInWorker(rows, pages, worker, workers, dir, send, makeApplication);
        },
        [&](std::size_t row, const std::string& message) {
            if (row < rows.size()) {
                done[row] = 1;
                messages[row] = message;
            }
        },
        reportReady, GInterrupted);
    bool ok = end.Clean;
    // After an interrupt, or when a worker could not start or ended early, some pages are not
    // written: the rows before the last finished one are still reported in order.
    std::size_t last = rows.size();
    while (last > next && !done[last - 1])
        --last;
    for (; next < last; ++next)
        if (!rows[next].Error.empty() || done[next])
            reportRow(next);
    if (!GInterrupted &&
        (end.Started < workerCount ||
         std::count(done.begin(), done.end(), 1) != static_cast<std::ptrdiff_t>(pages.size()))) {
        report.Failed("nicht alle Empfehlungen wurden geschrieben: ein Arbeitsprozess fehlt");
        ok = false;
    }
    return ok;
}

} // namespace

int RunSquad(const TOptions& o, const TApplicationMaker& makeApplication) {
    const QString dir = QString::fromStdString(*o.ReportDir);
    if (!QDir().mkpath(dir)) {
        Complain("Verzeichnis " + *o.ReportDir + " kann nicht angelegt werden. " +
                 std::strerror(errno));
        return ExitFailed;
    }
    const TFileHandle input = OpenTable(*o.Csv);
    if (!input)
        return ExitFailed;
    int status = ExitOk, written = 0;
    {
        const TStopOnInterrupt stop;
        const bool progress = isatty(STDERR_FILENO);
        TSquadReport report(progress, progress ? CountRows(*o.Csv, input.get(), GInterrupted) : 0);
        const int jobs = o.Jobs > 0 ? o.Jobs : CoreCount();
        try {
            TAthleteTable table(input.get());
            if (jobs > 1) {
                if (!WritePagesInWorkers(table, dir, jobs, report, makeApplication))
                    status = ExitFailed;
            } else {
                WritePagesHere(table, dir, report, makeApplication);
            }
            report.Finish();
        } catch (const ETableError& e) {
            report.Failed(e.what()); // on the progress bar's line, as a bad row's message
            status = ExitFailed;
        }
        if (!report.Ok())
            status = ExitFailed;
        written = report.Written();
    }
    if (const int signal = GInterrupted.load()) {
        Complain("abgebrochen nach " + std::to_string(written) + " vollständigen Empfehlungen");
        return 128 + signal; // as a shell reports a command ended by that signal
    }
    return status;
}

} // namespace cli
