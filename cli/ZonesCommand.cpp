// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/AthleteTable.h"
#include "cli/Commands.h"
#include "cli/SessionTable.h"
#include "platform/Errors.h"
#include "platform/TextRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace cli {

// Every message of the program passes through here, so each carries the program's name as its
// prefix and ends in one line end. The whole line is built first and handed to standard error in
// one call, and the tests compare standard error against exactly this form.
void Complain(const std::string& message) {
    // Messages quote what tables and command lines hold: nothing in them may steer the
    // terminal, cut the line short (a NUL) or break it.
    const std::string line = "pulszonen: " + TerminalSafe(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

namespace {

// Checks the stream's error flag as well as the flush, because Write ignores what fwrite returns:
// an earlier failed write stays recorded in the stream and is only seen here, when the command
// ends.
bool Flush() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        Complain(std::string("Schreibfehler auf der Standardausgabe: ") + std::strerror(errno));
        return false;
    }
    return true;
}

// Output errors are not looked at here; they surface in Flush, which each command calls once at
// its end.
void Write(const std::string& s) {
    std::fwrite(s.data(), 1, s.size(), stdout);
}

} // namespace

// An age takes precedence over a given HFmax and replaces it by the estimate (age 35 gives 184);
// with neither option HFmax stays as TAthlete holds it. The zones are computed last, from
// whichever HFmax was chosen. StrToInt throws on text that is no number, which RunForAthlete turns
// into a usage error.
TAthlete AthleteFromOptions(const TOptions& o) {
    TAthlete a;
    if (o.Age) {
        a.Age = platform::StrToInt(QString::fromStdString(*o.Age));
        a.HFmax = zones::EstimateHFmax(*a.Age);
    } else if (o.HFmax) {
        a.HFmax = platform::StrToInt(QString::fromStdString(*o.HFmax));
    }
    a.Level = o.Level;
    a.Gender = o.Gender;
    a.Sport = o.Sport;
    a.Zones = zones::ComputeZones(a.HFmax, a.Level, a.Gender, a.Sport);
    return a;
}

// Maps how command ended to the exit status: a conversion error is caught first and means the
// command line was wrong (ExitUsage, as for --hfmax "99 "); any other std::exception gives
// ExitFailed. Thrown types not derived from std::exception are not caught here.
int RunForAthlete(const TOptions& o, const std::function<void(const TAthlete&)>& command) {
    try {
        command(AthleteFromOptions(o));
        return ExitOk;
    } catch (const platform::EConvertError& e) {
        Complain(platform::ErrorBoxText(e.Message()).toStdString());
        return ExitUsage;
    } catch (const std::exception& e) {
        Complain(platform::ErrorBoxText(platform::ExceptionMessage(e)).toStdString());
        return ExitFailed;
    }
}

TFileHandle OpenTable(const std::string& path) {
    // "-" reads standard input; its handle's deleter does nothing, so standard input is not closed
    // when the handle goes.
    if (path == "-")
        return TFileHandle(stdin, [](std::FILE*) { return 0; });
    TFileHandle in(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!in) {
        Complain("Datei " + path + " kann nicht geöffnet werden. " + std::strerror(errno));
        return in;
    }
    // A folder opens like a file but reads as nothing: say what it is.
    struct stat st {};
    // fopen succeeds on a folder, so the check is made on the open stream. The null handle
    // returned tells the caller to stop, and the stream already opened is closed when in goes out
    // of scope.
    if (::fstat(fileno(in.get()), &st) == 0 && S_ISDIR(st.st_mode)) {
        Complain("Datei " + path + " kann nicht geöffnet werden. " + std::strerror(EISDIR));
        return TFileHandle(nullptr, &std::fclose);
    }
    return in;
}

int RunZones(const TOptions& o) {
    // With --json the athlete's object is the whole output. Otherwise the HFmax line appears only
    // when HFmax came from an age, followed by one line per zone with its label and range.
    const int status = RunForAthlete(o, [&](const TAthlete& a) {
        if (o.Json) {
            Write(JsonText(AthleteJson(a, false)) + "\n");
            return;
        }
        if (a.Age)
            Write("HFmax: " + std::to_string(a.HFmax) + "\n");
        for (int z = 0; z < zones::ZoneCount; ++z)
            Write(std::string(zones::ZoneTable()[static_cast<std::size_t>(z)].Label) + ": " +
                  zones::ZoneRangeText(a.Zones.Low(z), a.Zones.High(z)) + "\n");
    });
    if (status != ExitOk)
        return status;
    return Flush() ? ExitOk : ExitFailed;
}

int RunTable(const TOptions& o) {
    const TFileHandle input = OpenTable(*o.Csv);
    if (!input)
        return ExitFailed;
    std::FILE* in = input.get();
    // Static because for "-" the stream is standard input, which stays open after this function
    // returns and must not keep pointing at a buffer on the stack; setvbuf comes before the first
    // read, as it must.
    static char inBuffer[1 << 16];
    std::setvbuf(in, inBuffer, _IOFBF, sizeof inBuffer);

    std::string out;
    bool first = true;
    try {
        TAthleteTable table(in);
        const char sep = table.Separator();
        // Sessions a row names are found beside the table.
        const bool withSessions = table.HasSessions();
        // Session file names in the table are resolved against this folder: the table's own
        // folder, or the working directory when the table comes from standard input.
        const QString folder = *o.Csv == "-"
                                   ? QDir::currentPath()
                                   : QFileInfo(QFile::decodeName(o.Csv->c_str())).absolutePath();
        if (o.Json) {
            // The array is streamed, one athlete per line, so that a table of any length
            // needs no more memory than a few rows; each athlete is written by QJsonDocument.
            out = "[";
        } else {
            std::vector<std::string> heads{"name",      "hfmax",      "level",     "gender",
                                           "zone1_low", "zone1_high", "zone2_low", "zone2_high",
                                           "zone3_low", "zone3_high"};
            if (withSessions)
                for (std::string& h : SessionHeads())
                    heads.push_back(std::move(h));
            AppendCsvRecord(out, heads, sep);
        }
        bool bad = false;
        TAthlete a;
        std::string error;
        // Next reports a bad row through error and still returns true, so the loop goes on; false
        // ends the table, at its end or on a read error, which ferror tells apart below.
        while (table.Next(a, error)) {
            if (!error.empty()) {
                Complain(error);
                bad = true;
                continue;
            }
            std::optional<sessions::TZoneTime> time;
            if (withSessions) {
                std::vector<std::string> errors;
                time = RowSessions(a.Sessions, folder, a.Zones, errors);
                // A file that cannot be read is reported like a bad row; the row's zones
                // are still written.
                for (const std::string& e : errors) {
                    Complain("Zeile " + std::to_string(table.LineNumber()) + ": " + e);
                    bad = true;
                }
            }
            if (o.Json) {
                // The separator comes before each element rather than after it, so the first
                // element gets only a line end and no trailing comma has to be taken back.
                out += first ? "\n" : ",\n";
                QJsonObject athlete = AthleteJson(a, true);
                if (time)
                    athlete.insert(QLatin1String("session"), ZoneTimeJson(*time, a.Zones));
                out += JsonText(athlete);
            } else {
                // Everything after the name is digits and a letter: put together on the stack,
                // appended at once.
                AppendCsvField(out, a.Name, sep);
                // Eight numbers of at most 11 characters each (as "-2147483648") with their
                // separators, plus a separator and the gender letter, need at most 98 bytes, which
                // 128 holds.
                char tail[128];
                char* p = tail;
                const auto number = [&](std::int32_t v) {
                    *p++ = sep;
                    p = std::to_chars(p, tail + sizeof tail, v).ptr;
                };
                number(a.HFmax);
                number(a.Level);
                *p++ = sep;
                *p++ = *GenderCode(a.Gender);
                for (const std::int32_t v :
                     {a.Zones.Zone1Low, a.Zones.Zone1High, a.Zones.Zone2Low, a.Zones.Zone2High,
                      a.Zones.Zone3Low, a.Zones.Zone3High})
                    number(v);
                out.append(tail, p);
                if (withSessions) {
                    std::vector<std::string> fields;
                    // A null pointer when the row's sessions gave no result, which leaves the
                    // session fields empty, as a row with an unreadable file shows.
                    AppendSessionFields(fields, time ? &*time : nullptr, sep);
                    for (const std::string& f : fields) {
                        out += sep;
                        AppendCsvField(out, f, sep);
                    }
                }
                out += '\n';
            }
            first = false;
            // Output is handed on once it passes 32 KiB, so memory stays bounded however many rows
            // the table has.
            if (out.size() > (1 << 15)) {
                Write(out);
                out.clear();
            }
        }
        if (std::ferror(in)) {
            Complain("Lesefehler in " + *o.Csv + ": " + std::strerror(errno));
            bad = true;
        }
        // With no row written, "[" becomes "[]\n".
        if (o.Json)
            out += first ? "]\n" : "\n]\n";
        Write(out);
        if (!Flush())
            return ExitFailed;
        return bad ? ExitFailed : ExitOk;
    } catch (const ETableError& e) {
        // The rows before the one that ended the table are still given, as a whole table.
        if (!out.empty()) {
            // When the header itself is refused, out is still empty and nothing is written;
            // otherwise the rows so far are closed off as a complete table or JSON array. Flush's
            // result is not used, as the status is already ExitFailed.
            if (o.Json)
                out += first ? "]\n" : "\n]\n";
            Write(out);
            Flush();
        }
        Complain(e.what());
        return ExitFailed;
    }
}

} // namespace cli
