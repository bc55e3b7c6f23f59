// SPDX-License-Identifier: GPL-3.0-or-later
// The training diary on the command line: import, list, settings over time, backup and the
// server's schema.
#include "cli/Athlete.h"
#include "cli/Commands.h"
#include "cli/Csv.h"
#include "cli/SessionTable.h"
#include "diary/Import.h"
#include "platform/TextRules.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace cli {

namespace {

// Arguments arrive as Latin-1 characters for their bytes; names are UTF-8.
QString Utf8(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// TryUtf8ToInt gives no value for text that is not a whole number. That case and any value outside
// low..high both become a usage error naming the option; for example, Bounded("300", "hfmax", 80,
// 250) throws about --hfmax.
int Bounded(const std::string& text, const char* name, int low, int high) {
    const auto v = platform::TryUtf8ToInt(text);
    if (!v || *v < low || *v > high)
        throw EUsageError(std::string("--") + name + " erwartet eine ganze Zahl von " +
                          std::to_string(low) + " bis " + std::to_string(high) + ", nicht '" +
                          text + "'");
    return *v;
}

// Checks nothing itself: a failed write leaves the stream's error flag set, and Flush reports it.
void Write(const std::string& s) {
    std::fwrite(s.data(), 1, s.size(), stdout);
}

// Each command ends with this so that a full disk or a closed pipe turns into status 1 instead of
// a silent success.
bool Flush() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        Complain(std::string("Schreibfehler auf der Standardausgabe: ") + std::strerror(errno));
        return false;
    }
    return true;
}

// Without --diary the default location is used. A PostgreSQL URL is passed on as text, and
// anything else is a file path decoded by the file-name rules of the system.
QString Location(const TOptions& o) {
    if (!o.Diary)
        return diary::TDiary::DefaultLocation();
    const QString text = Utf8(*o.Diary);
    if (text.startsWith(QLatin1String("postgresql://")) ||
        text.startsWith(QLatin1String("postgres://")))
        return text;
    return QFile::decodeName(o.Diary->c_str());
}

// Empty when --squad was not given, so EnsureAthlete is told no squad.
std::optional<QString> Squad(const TOptions& o) {
    return o.Squad ? std::optional<QString>(Utf8(*o.Squad)) : std::nullopt;
}

// Unlike Import and Setting, listing never creates an athlete: an unknown name is an error.
diary::TDiaryAthlete NamedAthlete(diary::TDiary& d, const std::string& name) {
    const auto a = d.FindAthlete(Utf8(name));
    if (!a)
        throw diary::EDiaryError(
            QStringLiteral("Im Tagebuch gibt es keinen Sportler „%1“.").arg(Utf8(name)));
    return *a;
}

// A session with a stored offset is shown in its own local time with that offset. Otherwise it is
// shown in UTC.
std::string StartText(const diary::TStoredSession& s) {
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(s.Time.StartMs, Qt::UTC);
    if (s.UtcOffsetSeconds)
        return utc.toOffsetFromUtc(*s.UtcOffsetSeconds).toString(Qt::ISODate).toStdString();
    return utc.toString(Qt::ISODate).toStdString();
}

// Lists the sessions of the athlete named by --athlete, or of every athlete in the diary when none
// is named.
int List(diary::TDiary& d, const TOptions& o) {
    std::vector<diary::TDiaryAthlete> athletes;
    if (o.DiaryAthlete)
        athletes.push_back(NamedAthlete(d, *o.DiaryAthlete));
    else
        athletes = d.Athletes();
    std::string out;
    // The CSV header is written only for table output. JSON output is one object per line, with no
    // surrounding array.
    if (!o.Json) {
        std::vector<std::string> heads{"id",     "athlete", "start", "sport",
                                       "format", "file",    "hfmax", "level"};
        for (std::string& h : SessionHeads())
            heads.push_back(std::move(h));
        AppendCsvRecord(out, heads, ';');
    }
    for (const diary::TDiaryAthlete& a : athletes) {
        const std::vector<diary::TDiarySetting> settings = d.Settings(a.Id);
        for (const diary::TStoredSession& s : d.Sessions(a.Id)) {
            // Each session is counted against the setting and zones in force on its own day, so a
            // later change of HFmax does not alter older sessions.
            const diary::TDiarySetting setting = diary::SettingOn(settings, s.Day());
            const zones::TZoneBounds z = d.ZonesOn(a, settings, s.Day());
            const sessions::TZoneTime t = sessions::WithZones(s.Time, z);
            if (o.Json) {
                QJsonObject j = ZoneTimeJson(t, z);
                j.insert(QLatin1String("file"), QString::fromLocal8Bit(s.FileName));
                j.insert(QLatin1String("format"), QLatin1String(sessions::FormatName(s.Format)));
                j.insert(QLatin1String("athlete"), a.Name);
                j.insert(QLatin1String("start"), QString::fromStdString(StartText(s)));
                j.insert(QLatin1String("id"), double(s.Id));
                out += JsonText(j) + "\n";
            } else {
                std::vector<std::string> fields{std::to_string(s.Id),
                                                a.Name.toStdString(),
                                                StartText(s),
                                                t.Sport >= 0 ? sessions::SportName(t.Sport)
                                                             : std::string(),
                                                sessions::FormatName(s.Format),
                                                s.FileName.toStdString(),
                                                std::to_string(setting.HFmax),
                                                std::to_string(setting.Level)};
                AppendSessionFields(fields, &t, ';');
                AppendCsvRecord(out, fields, ';');
            }
            // Once the buffer passes 65536 bytes it is written out, which keeps memory bounded for
            // large diaries.
            if (out.size() > 65536) {
                Write(out);
                out.clear();
            }
        }
    }
    Write(out);
    return Flush() ? ExitOk : ExitFailed;
}

int Import(diary::TDiary& d, const TOptions& o) {
    // Import passes no gender, so a gender can be given only through --from.
    const diary::TDiaryAthlete a = d.EnsureAthlete(Utf8(*o.DiaryAthlete), std::nullopt, Squad(o));
    // A progress line only for a person watching: never into a log or a pipe.
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    qint64 lastShown = 0;
    const auto progress = [&](const diary::TImportProgress& p) {
        if (!terminal)
            return;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // Redraws at most every 100 ms. Each line replaces the previous one on the same terminal
        // line.
        if (now - lastShown < 100)
            return;
        lastShown = now;
        const std::string line = "\r\x1b[Kpulszonen: " + std::to_string(p.Done) + " von " +
                                 std::to_string(p.Total) +
                                 " Dateien: " + Excerpt(TerminalSafe(p.Current), 50);
        std::fwrite(line.data(), 1, line.size(), stderr);
    };
    const diary::TImportSummary s = diary::ImportPaths(d, a.Id, o.Import, progress);
    // Clears the last progress line so the summary does not follow it.
    if (terminal)
        std::fputs("\r\x1b[K", stderr);
    const std::string text = s.Text().toStdString();
    // Without problems the summary goes to standard output. Otherwise each refused file, the
    // failure and then the summary go to standard error, and the status is 1.
    if (!s.Bad()) {
        Write(text + "\n");
        return Flush() ? ExitOk : ExitFailed;
    }
    for (const diary::TRefused& r : s.Refused)
        Complain(r.Message);
    if (!s.Failure.isEmpty())
        Complain(s.Failure.toStdString());
    Complain(text);
    return ExitFailed;
}

int Setting(diary::TDiary& d, const TOptions& o) {
    diary::TDiarySetting s;
    s.From = ParseDayOption(*o.From, "--from");
    // CheckDiaryOptions has already checked these bounds, so this call only converts the value.
    s.HFmax = Bounded(*o.HFmax, "hfmax", 80, 250);
    s.Level = o.Level;
    if (o.Rest)
        s.RestingHeartRate = *o.Rest;
    const diary::TDiaryAthlete a =
        d.EnsureAthlete(Utf8(*o.DiaryAthlete),
                        o.GenderGiven ? std::optional<int>(o.Gender) : std::nullopt, Squad(o));
    d.SetSetting(a.Id, s);
    // Confirms with the date written out in German, for example "ab 3. März 2025".
    Write(a.Name.toStdString() + " ab " +
          QLocale(QLocale::German).toString(s.From, QStringLiteral("d. MMMM yyyy")).toStdString() +
          ": HFmax " + std::to_string(s.HFmax) + ", Leistungszustand " + std::to_string(s.Level) +
          (s.RestingHeartRate ? ", Ruhepuls " + std::to_string(*s.RestingHeartRate) : "") + "\n");
    return Flush() ? ExitOk : ExitFailed;
}

} // namespace

void AddDiaryOptions(QCommandLineParser& parser) {
    // These six options take a value. --sessions and --upgrade are plain flags.
    for (const char* name : {"diary", "import", "athlete", "from", "backup", "squad"})
        parser.addOption(
            QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("WERT")));
    parser.addOption(QCommandLineOption(QStringLiteral("sessions")));
    parser.addOption(QCommandLineOption(QStringLiteral("upgrade")));
}

void ReadDiaryOptions(const QCommandLineParser& parser, TOptions& o) {
    const auto text = [&](const char* name) { return OptionBytes(parser, name); };
    for (const QString& v : parser.values(QStringLiteral("import")))
        o.Import.push_back(ToBytes(v));
    // Positional arguments join the import only when --import was given, so --import a.fit b.fit
    // c.fit imports all three files.
    if (!o.Import.empty())
        for (const QString& v : parser.positionalArguments())
            o.Import.push_back(ToBytes(v));
    o.Diary = text("diary");
    o.DiaryAthlete = text("athlete");
    o.From = text("from");
    o.Squad = text("squad");
    o.Backup = text("backup");
    o.ListSessions = parser.isSet(QStringLiteral("sessions"));
    o.Upgrade = parser.isSet(QStringLiteral("upgrade"));
    o.GenderGiven = parser.isSet(QStringLiteral("gender"));
}

void CheckDiaryOptions(const TOptions& o) {
    // Exactly one of the five diary commands must be chosen. For example, --import together with
    // --backup counts 2 and is refused.
    const int commands = int(!o.Import.empty()) + int(o.ListSessions) + int(bool(o.From)) +
                         int(bool(o.Backup)) + int(o.Upgrade);
    if (commands == 0)
        throw EUsageError("--diary und --athlete gehören zu --import, --sessions, --from, "
                          "--backup oder --upgrade");
    if (commands > 1)
        throw EUsageError("--import, --sessions, --from, --backup und --upgrade bitte einzeln "
                          "verwenden");
    if (!o.Sessions.empty() || o.Csv || o.Chart || o.Report || o.ReportDir || o.Overview ||
        o.Workout || o.WorkoutDir || o.Age)
        throw EUsageError("die Tagebuch-Optionen passen nicht zu --session, --csv, --chart, "
                          "--report, --overview, --workout und --age");
    if (!o.Import.empty() && !o.DiaryAthlete)
        throw EUsageError("--import braucht --athlete NAME");
    if (o.From) {
        if (!o.DiaryAthlete)
            throw EUsageError("--from braucht --athlete NAME");
        if (!o.HFmax)
            throw EUsageError("--from braucht --hfmax");
        // The day and HFmax are parsed here so that bad values fail with the usage status before
        // the diary is opened.
        ParseDayOption(*o.From, "--from");
        Bounded(*o.HFmax, "hfmax", 80, 250);
        if (o.Rest && (*o.Rest < 25 || *o.Rest > 120))
            throw EUsageError("--rest erwartet einen Ruhepuls von 25 bis 120, nicht " +
                              std::to_string(*o.Rest));
    } else if (o.HFmax || o.Rest || o.GenderGiven) {
        throw EUsageError("--hfmax, --gender und --rest gehören im Tagebuch zu --from");
    }
    if (o.Squad && o.Import.empty() && !o.From)
        throw EUsageError("--squad gehört zu --import oder --from");
    if (o.Json && !o.ListSessions)
        throw EUsageError("--json gehört im Tagebuch zu --sessions");
    // Backup and upgrade act on the whole diary, so naming an athlete is refused rather than
    // ignored.
    if ((o.Backup || o.Upgrade) && o.DiaryAthlete)
        throw EUsageError("--backup und --upgrade gelten dem ganzen Tagebuch, ohne --athlete");
}

int RunDiary(const TOptions& o) {
    try {
        // Only --upgrade opens the diary with an explicit upgrade. Every other command opens it in
        // automatic mode.
        diary::TDiary d(Location(o),
                        o.Upgrade ? diary::TUpgrade::Explicit : diary::TUpgrade::Automatic);
        if (o.Upgrade) {
            // Reports whether the schema was already current or which version it was upgraded
            // from.
            Write(d.Database().FoundVersion() == diary::SchemaVersion
                      ? "Das Tagebuch hat schon Schema " + std::to_string(diary::SchemaVersion) +
                            ".\n"
                      : "Das Tagebuch hat jetzt Schema " + std::to_string(diary::SchemaVersion) +
                            " (vorher " + std::to_string(d.Database().FoundVersion()) + ").\n");
            return Flush() ? ExitOk : ExitFailed;
        }
        if (o.Backup) {
            // A backup prints nothing, so there is no flush to check.
            d.Backup(QFile::decodeName(o.Backup->c_str()));
            return ExitOk;
        }
        // Precedence is upgrade, backup, --from, import, and then listing. CheckDiaryOptions
        // ensures that only one of them was asked for.
        if (o.From)
            return Setting(d, o);
        if (!o.Import.empty())
            return Import(d, o);
        return List(d, o);
    } catch (const platform::EAppError& e) {
        Complain(e.Message().toStdString());
        return ExitFailed;
    }
}

// Lets other commands, such as --max-hr, open the same diary that --diary selects.
QString DiaryLocation(const TOptions& o) {
    return Location(o);
}

} // namespace cli
