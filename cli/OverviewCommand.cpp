// SPDX-License-Identifier: GPL-3.0-or-later
// The squad overview: every good row of a table on one sheet of A4 pages, as PDF.

#include "cli/AthleteTable.h"
#include "cli/Commands.h"
#include "cli/SessionTable.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/TextRules.h"
#include "report/SquadOverview.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/statvfs.h>
#include <unistd.h>

namespace cli {

namespace {

// The folder for temporary files: TMPDIR as the user set it, else /tmp.
std::string TemporaryFolder() {
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

// Room to leave free in the temporary folder: other programs need it too.
std::uint64_t ReserveOf(const struct statvfs& fs) {
    const std::uint64_t size = static_cast<std::uint64_t>(fs.f_blocks) * fs.f_frsize;
    return std::min<std::uint64_t>(64u << 20, size / 10);
}

// Standard input and pipes can be read only once; the table is kept in a temporary file
// (gone with the process) so that it can be read a second time. Its header is checked
// before anything is kept, and no more is kept than the temporary folder has room for.
// Returns the stream to read from and its start, or null after a complaint. Throws
// ETableError for a header that cannot be used.
std::FILE* Rereadable(std::FILE* in, TFileHandle& spool, long& start, const std::string& path) {
    start = std::ftell(in);
    if (start >= 0 && std::fseek(in, start, SEEK_SET) == 0)
        return in;

    // The header record, as the table reader will read it (line breaks inside quotes
    // belong to it), checked on its own.
    std::string header;
    bool quoted = false;
    for (int c; (c = std::getc(in)) != EOF;) {
        header += static_cast<char>(c);
        if (c == '"')
            quoted = !quoted;
        if (!quoted && (c == '\n' || c == '\r'))
            break;
        if (header.size() > MaxRecordBytes)
            throw ETableError("Zeile 1 ist zu lang.");
    }
    if (header.empty())
        TAthleteTable table(in); // says that the table is empty, or why it cannot be read
    {
        const TFileHandle check(fmemopen(header.data(), header.size(), "rb"), &std::fclose);
        if (!check) {
            Complain(std::string("Zwischenspeicher für die Tabelle fehlt: ") +
                     std::strerror(errno));
            return nullptr;
        }
        TAthleteTable table(check.get());
    }

    const std::string folder = TemporaryFolder();
    std::string name = folder + "/pulszonen-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        Complain("Zwischenspeicher für die Tabelle kann in " + folder +
                 " nicht angelegt werden: " + std::strerror(errno));
        return nullptr;
    }
    ::unlink(name.c_str());
    spool = TFileHandle(::fdopen(fd, "w+b"), &std::fclose);
    if (!spool) {
        ::close(fd);
        Complain(std::string("Zwischenspeicher für die Tabelle fehlt: ") + std::strerror(errno));
        return nullptr;
    }
    const auto keep = [&](const char* data, std::size_t n) {
        if (std::fwrite(data, 1, n, spool.get()) == n)
            return true;
        Complain("Zwischenspeicher für die Tabelle in " + folder + ": " + std::strerror(errno));
        return false;
    };
    if (!keep(header.data(), header.size()))
        return nullptr;
    char buffer[1 << 16];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
        struct statvfs fs {};
        if (::fstatvfs(fd, &fs) == 0 &&
            static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize < n + ReserveOf(fs)) {
            Complain("Zwischenspeicher für die Tabelle: in " + folder +
                     " ist nicht genug Platz für die ganze Tabelle der Standardeingabe (TMPDIR "
                     "kann auf einen anderen Ordner zeigen)");
            return nullptr;
        }
        if (!keep(buffer, n))
            return nullptr;
    }
    if (std::ferror(in)) {
        Complain("Lesefehler in " + path + ": " + std::strerror(errno));
        return nullptr;
    }
    start = 0;
    if (std::fflush(spool.get()) != 0 || std::fseek(spool.get(), 0, SEEK_SET) != 0) {
        Complain(std::string("Zwischenspeicher für die Tabelle: ") + std::strerror(errno));
        return nullptr;
    }
    return spool.get();
}

report::TOverviewRow OverviewRow(const TAthlete& a) {
    report::TOverviewRow row;
    row.Name = QString::fromStdString(a.Name);
    row.HFmax = a.HFmax;
    row.Age = a.Age;
    row.Level = a.Level;
    row.Gender = a.Gender;
    row.Zones = a.Zones;
    return row;
}

// Why a row whose files gave no time shows no shares: a file that is not there is the first
// thing to mend, then one that cannot be read.
report::TNoShares NoShares(const TRowFiles& files) {
    if (files.Named == 0)
        return report::TNoShares::NoRecording;
    if (files.Missing > 0)
        return report::TNoShares::Missing;
    if (files.Unreadable > 0)
        return report::TNoShares::Unreadable;
    return report::TNoShares::WithoutHeartRate;
}

} // namespace

int RunOverview(const TOptions& o) {
    const TFileHandle input = OpenTable(*o.Csv);
    if (!input)
        return ExitFailed;
    static char inBuffer[1 << 16];
    std::setvbuf(input.get(), inBuffer, _IOFBF, sizeof inBuffer);
    TFileHandle spool(nullptr, &std::fclose);
    long start = 0;
    try {
        std::FILE* in = Rereadable(input.get(), spool, start, *o.Csv);
        if (!in)
            return ExitFailed;
        // The footer says how many pages there are: the good rows are counted first, then
        // read again and drawn page by page. Bad rows are reported on the second reading.
        std::int64_t good = 0;
        {
            TAthleteTable table(in);
            TAthlete a;
            std::string error;
            while (table.Next(a, error))
                good += error.empty();
        }
        if (std::ferror(in) || std::fseek(in, start, SEEK_SET) != 0) {
            Complain("Lesefehler in " + *o.Csv + ": " + std::strerror(errno));
            return ExitFailed;
        }
        std::clearerr(in);

        const QString source = *o.Csv == "-"
                                   ? QStringLiteral("Standardeingabe")
                                   : QFileInfo(QFile::decodeName(o.Csv->c_str())).fileName();
        TAthleteTable table(in);
        // Sessions a row names are found beside the table.
        const QString folder = *o.Csv == "-"
                                   ? QDir::currentPath()
                                   : QFileInfo(QFile::decodeName(o.Csv->c_str())).absolutePath();
        const report::TSquadOverview sheet(source, report::ShortDateText(QDate::currentDate()),
                                           // The shares beside the zones need the width
                                           // of paper on its side (said in --help).
                                           o.Landscape || table.HasSessions(), table.HasSessions());
        // What the companion writes may go to a pipe or standard output as well as a file;
        // the pages go out as they are drawn, so a squad of any size holds one page.
        platform::TWholeFileWriter out(QFile::decodeName(o.Overview->c_str()),
                                       {platform::TSpecialFiles::WriteThrough});
        report::TOverviewPdf pdf(sheet, good, &out);
        TAthlete a;
        std::string error;
        bool bad = false;
        while (table.Next(a, error)) {
            if (!error.empty()) {
                Complain(error);
                bad = true;
                continue;
            }
            report::TOverviewRow row = OverviewRow(a);
            if (table.HasSessions()) {
                std::vector<std::string> errors;
                TRowFiles files;
                if (const auto time = RowSessions(a.Sessions, folder, a.Zones, errors, &files))
                    row.ShareTenths = {time->ShareTenths[sessions::BandZone1],
                                       time->ShareTenths[sessions::BandZone2],
                                       time->ShareTenths[sessions::BandZone3]};
                else
                    row.NoShares = NoShares(files);
                // Like a bad row, but the row's zones are still on the sheet.
                for (const std::string& e : errors) {
                    Complain("Zeile " + std::to_string(table.LineNumber()) + ": " + e);
                    bad = true;
                }
            }
            pdf.Add(row);
        }
        if (std::ferror(in)) {
            Complain("Lesefehler in " + *o.Csv + ": " + std::strerror(errno));
            bad = true;
        }
        pdf.Finish();
        out.Commit();
        return bad ? ExitFailed : ExitOk;
    } catch (const ETableError& e) {
        Complain(e.what());
        return ExitFailed;
    } catch (const platform::EAppError& e) {
        Complain(platform::ErrorBoxText(e.Message()).toStdString());
        return ExitFailed;
    }
}

} // namespace cli
