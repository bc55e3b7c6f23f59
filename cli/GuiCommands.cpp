// SPDX-License-Identifier: GPL-3.0-or-later
// The companion's commands that draw: the chart as a picture, one recommendation as PDF, and
// one recommendation per athlete of a table.

#include "AthleteTable.h"
#include "ChartWidget.h"
#include "Commands.h"
#include "Errors.h"
#include "Files.h"
#include "RecommendationReport.h"
#include "SafeFileName.h"
#include "TextRules.h"
#include "VectorExport.h"
#include "ZoneChart.h"
#include "ZorvinChartTools.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <poll.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace cli {

namespace {

std::atomic<int> GInterrupted{0}; // the signal that asked us to stop, or 0

extern "C" void OnInterrupt(int signal) {
    GInterrupted = signal;
}

// What the companion writes may go to a pipe or standard output as well as to a file.
const platform::TWriteOptions KWriteOptions{platform::TSpecialFiles::WriteThrough};

// Counts the lines of a table file for the progress display (0 when unknown). Only a
// regular file is read twice: a pipe, a terminal or a device would lose to the count what
// the table needs, or never end.
// in is the table as opened for reading; it decides, since opening a pipe's name a second
// time could wait for a writer that is gone.
int CountRows(const std::string& path, std::FILE* in) {
    struct stat st {};
    if (path == "-" || ::fstat(fileno(in), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f)
        return 0;
    // Line ends as the table reader counts them: LF, CRLF, or a lone CR.
    int lines = 0;
    char last = '\n';
    char buffer[1 << 16];
    for (std::size_t n; !GInterrupted && (n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0;) {
        for (std::size_t i = 0; i < n; ++i) {
            lines += buffer[i] == '\n' ? last != '\r' : buffer[i] == '\r';
            last = buffer[i];
        }
    }
    return std::max(0, lines + (last != '\n' && last != '\r') - 1);
}

void ShowProgress(int done, int total) {
    if (total <= 0) {
        std::fprintf(stderr, "\rEmpfehlungen: %d", done);
    } else {
        const int width = 30;
        const int filled = std::min(width, done * width / total);
        std::fprintf(
            stderr, "\r[%s%s] %d/%d", std::string(static_cast<std::size_t>(filled), '#').c_str(),
            std::string(static_cast<std::size_t>(width - filled), '.').c_str(), done, total);
    }
    std::fflush(stderr);
}

// Squad pages are put in place in batches: each batch's files reach the disk together
// (one sync) before any of them takes an old file's place.
constexpr std::size_t KBatch = 32;

QByteArray PagePdf(report::TRecommendationReport& page, const TAthlete& a) {
    page.SetNameAthlete(QString::fromStdString(a.Name));
    page.SetDiscipline(QString::fromUtf8(zones::SportNames()[static_cast<std::size_t>(a.Sport)]));
    page.SetChartDrawing(ChartDrawing(a.Zones), ChartPictureSize);
    return page.Pdf();
}

std::string PageError(int line, const platform::EAppError& e) {
    return "Zeile " + std::to_string(line) + ": " +
           platform::ErrorBoxText(e.Message()).toStdString();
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
            FBatch.push_back({row, line, path, PageError(line, e)});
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
                    entry.Message = "Zeile " + std::to_string(entry.Line) + ": " +
                                    platform::ErrorBoxText(message).toStdString();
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

// The processor cores this process may run on.
int CoreCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
}

// One row of a squad table, read before the workers start: a message for a row that cannot
// be used, or the athlete and the name of their file.
struct TSquadRow {
    int Line = 0;
    std::string Error;
    TAthlete Athlete;
    QString Path;
};

// What a worker tells about one page: the row's index, whether the file was written, and the
// message when not.
struct TPageReportHead {
    std::uint32_t Row;
    std::uint32_t Written;
    std::uint32_t MessageSize;
};

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A worker process: its own application, every workers-th page from the first-th on, until
// done or interrupted. Never returns.
[[noreturn]] void RunWorker(const std::vector<TSquadRow>& rows,
                            const std::vector<std::size_t>& pages, std::size_t first,
                            std::size_t workers, const QString& dir, int out,
                            const TApplicationMaker& makeApplication) {
    int status = 0;
    try {
        const auto app = makeApplication();
        bool sent = true;
        TSquadPages writer(dir, [&](std::size_t row, const std::string& message) {
            std::string record(sizeof(TPageReportHead), '\0');
            const TPageReportHead head{static_cast<std::uint32_t>(row), message.empty(),
                                       static_cast<std::uint32_t>(message.size())};
            std::memcpy(record.data(), &head, sizeof head);
            record += message;
            sent = sent && WriteAll(out, record.data(), record.size());
        });
        for (std::size_t k = first; k < pages.size() && !GInterrupted && sent; k += workers) {
            const TSquadRow& row = rows[pages[k]];
            writer.Write(pages[k], row.Line, row.Athlete, row.Path);
        }
        // Interrupted or not, the pages written so far are put in place whole.
        writer.Flush();
        if (!sent)
            status = 1;
    } catch (const std::exception& e) {
        Complain(platform::ErrorBoxText(platform::ExceptionMessage(e)).toStdString());
        status = 1;
    }
    ::close(out);
    std::_Exit(status);
}

// Writes the pages of a squad table in worker processes and reports rows in table order, as
// one process would. Returns false when a row failed; written counts the files written.
bool RunSquadWorkers(TAthleteTable& table, const QString& dir, int jobs, bool progress, int total,
                     int& written, const TApplicationMaker& makeApplication) {
    bool ok = true;
    std::vector<TSquadRow> rows;
    std::vector<std::size_t> pages;
    {
        QSet<QString> used;
        TAthlete a;
        std::string error;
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
    }

    struct TWorker {
        pid_t Pid = -1;
        int In = -1;
        std::string Received;
    };
    const std::size_t workerCount = std::min(pages.size(), static_cast<std::size_t>(jobs));
    std::vector<TWorker> workers;
    std::fflush(nullptr);
    for (std::size_t w = 0; w < workerCount && !GInterrupted; ++w) {
        int fds[2];
        if (::pipe(fds) != 0) {
            Complain(std::string("kein weiterer Arbeitsprozess möglich: ") + std::strerror(errno));
            break;
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            for (const TWorker& other : workers)
                ::close(other.In);
            RunWorker(rows, pages, w, workerCount, dir, fds[1], makeApplication);
        }
        ::close(fds[1]);
        if (pid < 0) {
            ::close(fds[0]);
            Complain(std::string("kein weiterer Arbeitsprozess möglich: ") + std::strerror(errno));
            break;
        }
        workers.push_back({pid, fds[0], {}});
    }
    // Pages of workers that could not be started are written by none: say so for each.
    const std::size_t started = workers.size();

    std::vector<char> done(rows.size(), 0);
    std::vector<std::string> messages(rows.size());
    std::size_t next = 0; // the first row not reported yet
    const auto report = [&](std::size_t i) {
        const std::string& message = rows[i].Error.empty() ? messages[i] : rows[i].Error;
        if (!message.empty()) {
            if (progress)
                std::fputs("\r\033[K", stderr);
            Complain(message);
            ok = false;
        }
        if (progress)
            ShowProgress(static_cast<int>(i + 1), std::max(total, static_cast<int>(i + 1)));
    };
    const auto reportReady = [&] {
        for (; next < rows.size() && (!rows[next].Error.empty() || done[next]); ++next)
            report(next);
    };
    reportReady();

    bool forwarded = false;
    for (std::size_t open = workers.size(); open > 0;) {
        if (GInterrupted && !forwarded) {
            // A signal from the terminal reaches the workers too; one sent to us alone is
            // passed on, so that each finishes its page and stops.
            for (const TWorker& w : workers)
                ::kill(w.Pid, GInterrupted.load());
            forwarded = true;
        }
        std::vector<pollfd> polls;
        for (const TWorker& w : workers)
            if (w.In >= 0)
                polls.push_back({w.In, POLLIN, 0});
        if (::poll(polls.data(), polls.size(), -1) < 0)
            continue; // interrupted: looked at above
        for (TWorker& w : workers) {
            if (w.In < 0)
                continue;
            const auto it = std::find_if(polls.begin(), polls.end(),
                                         [&](const pollfd& p) { return p.fd == w.In; });
            if (it == polls.end() || !(it->revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            const ssize_t n = ::read(w.In, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ::close(w.In);
                w.In = -1;
                --open;
                continue;
            }
            w.Received.append(buffer, static_cast<std::size_t>(n));
            while (w.Received.size() >= sizeof(TPageReportHead)) {
                TPageReportHead head;
                std::memcpy(&head, w.Received.data(), sizeof head);
                if (w.Received.size() < sizeof head + head.MessageSize)
                    break;
                if (head.Row < rows.size()) {
                    done[head.Row] = 1;
                    messages[head.Row] = w.Received.substr(sizeof head, head.MessageSize);
                    written += head.Written ? 1 : 0;
                }
                w.Received.erase(0, sizeof head + head.MessageSize);
            }
        }
        reportReady();
    }
    for (const TWorker& w : workers) {
        int status = 0;
        while (::waitpid(w.Pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ok = false;
    }
    // After an interrupt, or when a worker could not start or ended early, some pages are not
    // written: the rows before the last finished one are still reported in order.
    std::size_t last = rows.size();
    while (last > next && !done[last - 1])
        --last;
    for (; next < last; ++next)
        if (!rows[next].Error.empty() || done[next])
            report(next);
    if (!GInterrupted && (started < workerCount || std::count(done.begin(), done.end(), 1) !=
                                                       static_cast<std::ptrdiff_t>(pages.size()))) {
        Complain("nicht alle Empfehlungen wurden geschrieben: ein Arbeitsprozess fehlt");
        ok = false;
    }
    return ok;
}

} // namespace

int RunChart(const TOptions& o) {
    return RunForAthlete(o, [&](const TAthlete& a) {
        chart::TChartWidget chart;
        chart.resize(o.Size);
        ShowZones(chart, a.Zones);
        const QString path = QString::fromStdString(*o.Chart);
        const QString format = QString::fromStdString(o.Format);
        // SVG and PDF beyond the five picture formats, through Qt's own generators.
        if (format == u"SVG" || format == u"PDF")
            ExportChartVector(chart, o.Size, path, format, KWriteOptions);
        else
            ExportChart(chart, o.Size.width(), o.Size.height(), path, format, KWriteOptions);
    });
}

int RunReport(const TOptions& o) {
    return RunForAthlete(o, [&](const TAthlete& a) {
        report::TRecommendationReport page;
        page.SetNameAthlete(o.Name ? QString::fromStdString(*o.Name)
                                   : QStringLiteral("Name, Vorname"));
        page.SetDiscipline(
            QString::fromUtf8(zones::SportNames()[static_cast<std::size_t>(a.Sport)]));
        page.SetChartDrawing(ChartDrawing(a.Zones), ChartPictureSize);
        if (!o.Sessions.empty()) {
            // The session on a second page, counted against the same zones.
            const std::string& path = o.Sessions.front();
            const QString name = QFileInfo(QString::fromLocal8Bit(path.c_str())).fileName();
            page.SetSession(report::TSessionSheet{
                name, sessions::ZoneTimeOfFile(path, a.Zones, name.toStdString()), a.Zones});
        }
        page.WritePdf(QString::fromStdString(*o.Report), KWriteOptions);
    });
}

int RunSquad(const TOptions& o, const TApplicationMaker& makeApplication) {
    const QString dir = QString::fromStdString(*o.ReportDir);
    if (!QDir().mkpath(dir)) {
        Complain("Verzeichnis " + *o.ReportDir + " kann nicht angelegt werden. " +
                 std::strerror(errno));
        return ExitFailed;
    }
    const TInput input = OpenTable(*o.Csv);
    if (!input)
        return ExitFailed;
    std::FILE* in = input.get();
    // An interrupt lets the page being written finish (each is replaced only when complete),
    // then stops: no half-written file is left behind.
    GInterrupted = 0;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    struct sigaction oldInt {
    }, oldTerm{};
    sigaction(SIGINT, &action, &oldInt);
    sigaction(SIGTERM, &action, &oldTerm);

    const bool progress = isatty(STDERR_FILENO);
    const int total = progress ? CountRows(*o.Csv, in) : 0;
    int status = ExitOk, written = 0;
    const int jobs = o.Jobs > 0 ? o.Jobs : CoreCount();
    try {
        TAthleteTable table(in);
        if (jobs > 1) {
            if (!RunSquadWorkers(table, dir, jobs, progress, total, written, makeApplication))
                status = ExitFailed;
        } else {
            const auto app = makeApplication();
            QSet<QString> used;
            TAthlete a;
            std::string error;
            int rows = 0;
            TSquadPages writer(dir, [&](std::size_t, const std::string& message) {
                if (message.empty()) {
                    ++written;
                    return;
                }
                if (progress)
                    std::fputs("\r\033[K", stderr);
                Complain(message);
                status = ExitFailed;
            });
            // A table that cannot be read on still gets the pages written before put in place.
            const auto flushAtEnd = qScopeGuard([&] { writer.Flush(); });
            while (!GInterrupted && table.Next(a, error)) {
                ++rows;
                if (!error.empty()) {
                    // Pages before the bad row are reported first, as in the table.
                    writer.Flush();
                    if (progress)
                        std::fputs("\r\033[K", stderr);
                    Complain(error);
                    status = ExitFailed;
                    continue;
                }
                writer.Write(
                    0, table.LineNumber(), a,
                    QDir(dir).filePath(SafeFileName(a.Name, used, QStringLiteral(".pdf"))));
                if (progress)
                    ShowProgress(rows, std::max(total, rows));
            }
        }
        if (progress)
            std::fputs("\n", stderr);
    } catch (const ETableError& e) {
        Complain(e.what());
        status = ExitFailed;
    }
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    if (const int signal = GInterrupted.load()) {
        Complain("abgebrochen nach " + std::to_string(written) + " vollständigen Empfehlungen");
        return 128 + signal; // as a shell reports a command ended by that signal
    }
    return status;
}

} // namespace cli
