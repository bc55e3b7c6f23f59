// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Options.h"

#include "charttools/PictureFormat.h"
#include "cli/Athlete.h"
#include "platform/TextRules.h"
#include "sessions/Formats.h"

#include <QCommandLineParser>
#include <QDate>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace cli {

// Tries the ISO form first, then the German one, on the trimmed text: "1.3.2026" fails
// "yyyy-MM-dd" and is read as 1 March 2026 by "d.M.yyyy", and single-digit day and month are
// accepted. The message quotes the text as given, before trimming.
QDate ParseDayOption(const std::string& text, const char* option) {
    const QString t = QString::fromStdString(text).trimmed();
    for (const char* format : {"yyyy-MM-dd", "d.M.yyyy"}) {
        const QDate d = QDate::fromString(t, QLatin1String(format));
        if (d.isValid())
            return d;
    }
    // Reached only when neither form gives a valid date, so impossible days such as 2026-02-30
    // land here too.
    throw EUsageError(std::string(option) +
                      " erwartet einen Tag wie 2026-03-01 oder 1.3.2026, nicht '" + text + "'");
}

// The inverse of FromBytes: each character of a parsed argument is at most U+00FF, so toLatin1
// turns it back into the one byte it came from.
std::string ToBytes(const QString& text) {
    return text.toLatin1().toStdString();
}

// Lets the session, diary and season readers fetch a value by name without the option object; for
// a repeated option QCommandLineParser::value gives the last one.
std::optional<std::string> OptionBytes(const QCommandLineParser& parser, const char* name) {
    const QString n = QString::fromLatin1(name);
    if (!parser.isSet(n))
        return std::nullopt;
    return ToBytes(parser.value(n));
}

namespace {

// Splits on a lowercase 'x' only, so "800x600" gives 800 by 600, while "800X600" or "800x600x2"
// (three parts) fall through to the error. Both sides must read as integers from 1 to 16384.
QSize ParseSize(const std::string& text) {
    const QStringList parts = QString::fromStdString(text).split(u'x');
    bool okW = false, okH = false;
    if (parts.size() == 2) {
        const int w = parts[0].toInt(&okW);
        const int h = parts[1].toInt(&okH);
        if (okW && okH && w >= 1 && h >= 1 && w <= 16384 && h <= 16384)
            return {w, h};
    }
    throw EUsageError(
        "--size erwartet BREITExHÖHE in Pixeln (1 bis 16384), z. B. 800x600, nicht '" + text + "'");
}

} // namespace

namespace {

// Arguments are bytes: file names need not be UTF-8. Latin-1 maps every byte to one
// character and back, so the parser sees the option names and values come back unchanged.
QString FromBytes(const std::string& bytes) {
    // The explicit size keeps embedded zero bytes in the argument instead of ending the string at
    // the first one.
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

// QCommandLineParser's complaints, in the companion's German words.
[[noreturn]] void ThrowParserError(const QCommandLineParser& parser) {
    // The patterns match QCommandLineParser's English messages exactly and are built once; the
    // capture is the option name as the parser quoted it.
    static const QRegularExpression missing(QStringLiteral("^Missing value after '(.+)'\\.$"));
    static const QRegularExpression unexpected(
        QStringLiteral("^Unexpected value after '(.+)'\\.$"));
    // errorText describes the first problem the parser met; each branch below turns one kind of it
    // into a German message.
    const QString error = parser.errorText();
    if (const auto m = missing.match(error); m.hasMatch())
        throw EUsageError("die Option " + ToBytes(m.captured(1)) + " braucht einen Wert");
    if (const auto m = unexpected.match(error); m.hasMatch())
        throw EUsageError("die Option " + ToBytes(m.captured(1)) + " nimmt keinen Wert");
    // unknownOptionNames gives names without their dashes, so one letter is shown as "-x" and
    // longer names as "--foo"; only the first unknown name is reported.
    if (const QStringList unknown = parser.unknownOptionNames(); !unknown.isEmpty()) {
        const QString& name = unknown.first();
        throw EUsageError("unbekannte Option '" + std::string(name.size() == 1 ? "-" : "--") +
                          ToBytes(name) + "'");
    }
    // Any other parser complaint is passed on in its own words.
    throw EUsageError(ToBytes(error));
}

} // namespace

namespace {

// A value name makes the option take a value; the description stays empty because the help is the
// hand-written HelpText, not the parser's.
QCommandLineOption Valued(const char* name) {
    return QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("WERT"));
}

// The companion's own options; those of sessions, the diary and the season add themselves.
struct TMainOptions {
    // Both "-h" and "--help" set the same option.
    QCommandLineOption Help{QStringList{QStringLiteral("h"), QStringLiteral("help")}};
    QCommandLineOption Version{QStringLiteral("version")};
    QCommandLineOption Json{QStringLiteral("json")};
    QCommandLineOption Landscape{QStringLiteral("landscape")};
    QCommandLineOption HFmax = Valued("hfmax"), Age = Valued("age"), Level = Valued("level"),
                       Gender = Valued("gender"), Sport = Valued("sport"), Csv = Valued("csv"),
                       Chart = Valued("chart"), Format = Valued("format"), Size = Valued("size"),
                       Report = Valued("report"), Name = Valued("name"),
                       ReportDir = Valued("report-dir"), Overview = Valued("overview"),
                       Jobs = Valued("jobs");

    // Must run before parse, together with the other Add functions; an option missing from this
    // list would be reported as unknown.
    void AddTo(QCommandLineParser& parser) const {
        parser.addOptions({Help, Version, Json, HFmax, Age, Level, Gender, Sport, Csv, Chart,
                           Format, Size, Report, Name, ReportDir, Overview, Landscape, Jobs});
    }
};

// The values that are read as they are given: each is checked, and the last of a repeated
// option counts.
void ReadCheckedValues(const QCommandLineParser& parser, const TMainOptions& options, TOptions& o) {
    // values() yields every occurrence in order, and each is checked: "--level 2 --level 5" gives
    // 5, while "--level 9 --level 4" throws on the 9 although the last value is valid.
    for (const QString& value : parser.values(options.Level)) {
        const std::string v = ToBytes(value);
        const auto parsed = ParseLevel(v);
        if (!parsed)
            throw EUsageError("--level erwartet eine ganze Zahl von 0 bis 6, nicht '" + v + "'");
        o.Level = *parsed;
    }
    for (const QString& value : parser.values(options.Gender)) {
        const std::string v = ToBytes(value);
        const auto parsed = ParseGender(v);
        if (!parsed)
            throw EUsageError("--gender erwartet m, w, Männlich oder Weiblich, nicht '" + v + "'");
        o.Gender = *parsed;
    }
    for (const QString& value : parser.values(options.Sport)) {
        const std::string v = ToBytes(value);
        const auto parsed = ParseSport(v);
        if (!parsed)
            throw EUsageError("--sport kennt nur Laufen, nicht '" + v + "'");
        o.Sport = *parsed;
    }
    // The lower bound is 1 because 0 is TOptions' default meaning one job per processor core, so
    // "--jobs 0" is refused rather than taken as that default.
    for (const QString& value : parser.values(options.Jobs)) {
        const std::string v = ToBytes(value);
        const auto parsed = platform::TryUtf8ToInt(v);
        if (!parsed || *parsed < 1 || *parsed > 256)
            throw EUsageError("--jobs erwartet eine ganze Zahl von 1 bis 256, nicht '" + v + "'");
        o.Jobs = *parsed;
    }
    // ParseSize throws its own message; without --size the default of 800x600 in TOptions stays.
    for (const QString& value : parser.values(options.Size))
        o.Size = ParseSize(ToBytes(value));
}

// The values checked later, where they are used, and the file names; returns the picture
// format's name as given (empty without --format).
std::string ReadOtherValues(const QCommandLineParser& parser, const TMainOptions& options,
                            TOptions& o) {
    // The same rule as OptionBytes, but keyed by the option object: absent gives nullopt, present
    // gives the last value as bytes.
    const auto text = [&](const QCommandLineOption& option) -> std::optional<std::string> {
        if (!parser.isSet(option))
            return std::nullopt;
        return ToBytes(parser.value(option));
    };
    o.HFmax = text(options.HFmax);
    o.Age = text(options.Age);
    o.Csv = text(options.Csv);
    o.Chart = text(options.Chart);
    // Kept as text so that CheckAthleteOptions can quote an unrecognised name.
    std::string formatName = text(options.Format).value_or(std::string());
    o.Format = charttools::PictureFormatNamed(formatName);
    o.Report = text(options.Report);
    o.Name = text(options.Name);
    o.ReportDir = text(options.ReportDir);
    o.Overview = text(options.Overview);
    // A plain flag; whether it fits is decided only in CheckAthleteOptions.
    o.Landscape = parser.isSet(options.Landscape);
    // "-" names standard output, as other tools read it; a file named "-" is "./-".
    for (std::optional<std::string>* output : {&o.Chart, &o.Report, &o.Overview, &o.Workout})
        if (*output == "-")
            *output = "/dev/stdout";
    // The "-" rewrite just above also covers o.Workout, so ReadSessionOptions must have filled it
    // before this function runs.
    return formatName;
}

// The options for one athlete or a table of them, against each other.
void CheckAthleteOptions(const TOptions& o, bool jobsGiven, const std::string& formatName) {
    // Each rule below rejects one combination; the first that applies decides the message, so the
    // order sets which conflict is named when several hold.
    if (o.HFmax && o.Age)
        throw EUsageError("--hfmax und --age schließen sich aus");
    if (o.Csv && (o.HFmax || o.Age))
        throw EUsageError(
            "--csv liest HFmax oder Alter aus der Tabelle; --hfmax und --age passen nicht dazu");
    if (o.Csv && o.Chart)
        throw EUsageError("--chart zeichnet einen einzelnen Sportler und passt nicht zu --csv");
    if (o.Csv && o.Report)
        throw EUsageError("für eine Tabelle ist --report-dir VERZEICHNIS gedacht, nicht --report");
    // --report-dir, --overview and through them --jobs and --landscape only make sense for a
    // table, which these checks require in a chain: --jobs needs --report-dir, which needs --csv.
    if (o.ReportDir && !o.Csv)
        throw EUsageError("--report-dir braucht eine Tabelle mit --csv");
    if (jobsGiven && !o.ReportDir)
        throw EUsageError("--jobs gehört zu --report-dir");
    if (o.Overview && !o.Csv)
        throw EUsageError("--overview braucht eine Tabelle mit --csv");
    if (o.Landscape && !o.Overview)
        throw EUsageError("--landscape gehört zu --overview");
    if (o.Name && !o.Report)
        throw EUsageError("--name gehört zu --report");
    // With --chart a recognised format is required; the message lists the known names and, when a
    // name was given but not recognised, adds it, so "--chart a.png" alone gets the list without
    // ", nicht '...'".
    if (o.Chart) {
        if (!o.Format)
            throw EUsageError(
                "--chart braucht --format " + charttools::PictureFormatNames(", ", " oder ") +
                (formatName.empty() ? std::string() : ", nicht '" + formatName + "'"));
    } else if (!formatName.empty()) {
        throw EUsageError("--format gehört zu --chart");
    }
    // Only one output kind per run: a chart with a report, an overview with a report folder, or
    // --json with any file output is refused.
    if ((o.Chart && o.Report) || (o.Overview && o.ReportDir) ||
        (o.Json && (o.Chart || o.Report || o.ReportDir || o.Overview)))
        throw EUsageError(
            "--chart, --report, --report-dir, --overview und --json bitte einzeln verwenden");
}

} // namespace

// Builds a fresh parser per call, so the function keeps no state between calls.
TOptions ParseOptions(const std::vector<std::string>& args) {
    QCommandLineParser parser;
    const TMainOptions options;
    options.AddTo(parser);
    // Every option set is registered before parsing; parse treats any name not registered here as
    // unknown.
    AddSessionOptions(parser);
    AddDiaryOptions(parser);
    AddSeasonOptions(parser);

    // QCommandLineParser::parse takes the first list entry as the program name, so one is put in
    // front of the real arguments.
    QStringList arguments{QStringLiteral("pulszonen")};
    for (const std::string& arg : args)
        arguments << FromBytes(arg);
    // parse returns false on the first error; ThrowParserError never returns.
    if (!parser.parse(arguments))
        ThrowParserError(parser);
    TOptions o;
    // File names without an option belong to --import or --session; anything else is a
    // mistake.
    ReadDiaryOptions(parser, o);
    // Run after ReadDiaryOptions; see the header for why the order matters for positional paths.
    ReadSessionOptions(parser, o);
    ReadSeasonOptions(parser, o);
    // Help and version are read before the checks so that they can end parsing below, before any
    // check can reject other options given with them.
    o.Help = parser.isSet(options.Help);
    o.Version = parser.isSet(options.Version);
    o.Json = parser.isSet(options.Json);
    ReadCheckedValues(parser, options, o);
    // Must follow ReadSessionOptions, whose --workout path it rewrites from "-" to standard
    // output.
    const std::string formatName = ReadOtherValues(parser, options, o);

    // Which command it is decides which options belong together.
    if (o.Help || o.Version)
        return o;
    // Runs for every command other than help and version, and also fills Weeks from --weeks; a
    // season run (--season or --season-dir) then skips all other checks.
    CheckSeasonOptions(o);
    if (o.Season || o.SeasonDir)
        return o;
    // --max-hr is tested before the diary commands, so a --max-hr run with --athlete is checked
    // only by CheckMaxHrOptions.
    if (o.MaxHr) {
        CheckMaxHrOptions(o);
        return o;
    }
    // Any diary command or diary-only option makes it a diary run; neither the session nor the
    // athlete checks apply then.
    if (o.DiaryCommand() || o.Diary || o.DiaryAthlete) {
        CheckDiaryOptions(o);
        return o;
    }
    // What remains is a single athlete, a table or sessions; both check sets apply. The flag for
    // --jobs comes from the parser rather than from o.Jobs.
    CheckSessionOptions(o);
    CheckAthleteOptions(o, parser.isSet(options.Jobs), formatName);
    return o;
}

// Built once on the first call, from the format tables, and kept in a function-local static, whose
// initialization C++ makes happen only once even with concurrent callers.
const char* HelpText() {
    // The picture and session formats come from their tables, so that the help names what
    // the parser and the readers take.
    static const std::string text = std::string(R"(Aufruf: pulszonen [OPTIONEN]

Berechnet die drei Trainingsbereiche (Herzfrequenz in Schlägen pro Minute) aus der
maximalen Herzfrequenz (HFmax), dem Leistungszustand, dem Geschlecht und der Sportart.

Ein Sportler:
  --hfmax ZAHL        maximale Herzfrequenz (Vorgabe 190); auch hexadezimal wie $BE
  --age JAHRE         statt --hfmax: HFmax nach der Faustformel aus dem Alter schätzen
  --level 0..6        aktueller Leistungszustand, 0 = Einsteiger, 3 = Fitnesssportler,
                      6 = Leistungssportler (Vorgabe 3)
  --gender m|w        m = Männlich (Vorgabe), w = Weiblich
  --sport Laufen      Sportart (nur Laufen)
  --json              Ergebnis als JSON

Diagramm als Bild:
  --chart DATEI --format )") + charttools::PictureFormatNames("|", "|") +
                                    R"( [--size BREITExHÖHE]
                      zeichnet das Zonendiagramm in BREITExHÖHE Pixeln (Vorgabe
                      800x600); bei EMF ist --size die Größe des Diagramms selbst
                      (ohne Bildschirm gibt es keine andere)

Empfehlung als PDF:
  --report DATEI.pdf [--name "Name, Vorname"] [--session DATEI]
                      mit --session eine zweite Seite: die Aufzeichnung als Kurve über den
                      Zonen und die Zeit in jedem Band

Tabelle mit vielen Sportlern:
  --csv DATEI         Tabelle mit Kopfzeile: name; hfmax oder age; level; gender;
                      optional sport. Trennzeichen ; oder , (aus der Kopfzeile erkannt),
                      UTF-8 mit oder ohne BOM. "-" liest die Standardeingabe.
                      Ausgabe als Tabelle (gleiches Trennzeichen) oder mit --json.
  --report-dir VERZ   mit --csv: eine Empfehlung (PDF) je Sportler in VERZ
  --jobs N            mit --report-dir: N Empfehlungen zugleich schreiben (Vorgabe: so
                      viele wie Prozessorkerne)
  --overview DATEI.pdf
                      mit --csv: die Übersicht des ganzen Kaders als PDF (A4), eine
                      Zeile je Sportler: Name, HFmax (aus dem Alter geschätzt: markiert,
                      mit dem Alter), Leistungszustand, Geschlecht und die drei Zonen in
                      ihren Farben; Kopfzeile auf jeder Seite, "Seite N von M"
  --landscape         die Übersicht im Querformat (mit einer Spalte session immer:
                      die Anteile neben den Zonen brauchen die Breite)
                      Eine Spalte session nennt Aufzeichnungen des Sportlers (Pfade relativ
                      zum Ordner der Tabelle, mehrere durch | getrennt): die Ausgabe erhält
                      dann je Band die Zeit in Sekunden und den Anteil in Prozent, die
                      Übersicht je Zone den Anteil oder ein Wort, warum er fehlt („keine“,
                      „fehlt“, „ohne HF“, „Fehler“; erklärt in der Fußzeile).

Aufgezeichnete Trainings (Zeit in den Zonen):
  --session DATEI...  )" + sessions::SessionFormatNames() +
                                    R"( (auch .gz), Format am Inhalt erkannt; je Datei eine
                      Zeile je Band: Name, h:mm:ss, Prozent der Bewegungszeit; mehrere
                      Dateien zusätzlich als "Gesamt". Mit --json ein Objekt je Datei.
                      Die Zonen kommen aus --hfmax/--age, --level, --gender. Eine
                      abgeschnittene Datei wird bis zum Schnitt ausgewertet und gemeldet
                      ("Datei nach h:mm:ss abgeschnitten"; JSON: "warning").
  --strict            mit --session: eine abgeschnittene Datei ergibt Rückgabewert 1
  --plan-file DATEI.fit
                      mit --session: jede Aufzeichnung gegen dieses Workout geprüft (ohne
                      die Option gegen das Workout, dem die Uhr folgte, wenn die Datei es
                      enthält): je Schritt Zielbereich, Dauer, Zeit im Bereich, darunter
                      und darüber, mittlere Herzfrequenz; dazu die Planerfüllung in Prozent.
                      Mit --json eine Liste "steps" und "compliance_percent".
  --max-hr --session DATEI...  oder  --max-hr [--diary PFAD] --athlete NAME
                      die höchste Herzfrequenz, die 5 s lang gehalten wurde (Ausreißer des
                      Gurts und Aussetzer 0/255 verworfen), mit Zeitpunkt und Datei, und der
                      niedrigste eine Minute in Ruhe gehaltene Puls; mit --json hr_max_held,
                      at, file, hr_rest (null, wo keiner gefunden wurde)

Training für die Uhr (FIT-Workout):
  --workout DATEI.fit --plan ga1|ga12|intervalle
                      ga1: 10 min Einlaufen, N min Zone 1, 5 min Auslaufen;
                      ga12: ebenso mit Zone 2; intervalle: Einlaufen, K x (M min Zone 3,
                      R min Trabpause in Zone 1), Auslaufen
  --minutes N         Hauptteil (ga1 10-240, Vorgabe 40; ga12 10-120, Vorgabe 30) oder
                      Länge eines Intervalls (1-20, Vorgabe 4)
  --repeats K         Zahl der Intervalle (2-20, Vorgabe 5)
  --rest R            Trabpause in Minuten (1-10, Vorgabe 2)
  --workout-dir VERZ  mit --csv: ein Workout je Sportler in VERZ (Namen wie bei --report-dir)
  --target bpm|percent
                      Pulsbereiche als Schläge pro Minute (Vorgabe; Sportuhren) oder als
                      Prozent der HFmax (Radcomputer, die Prozent erwarten)

Trainingstagebuch (alle Trainings eines Sportlers oder Kaders):
  --diary PFAD|URL    das Tagebuch: eine Datei, oder ein Server
                      postgresql://BENUTZER@RECHNER/DATENBANK (Passwort aus ~/.pgpass oder
                      PGPASSWORD); Vorgabe: das eigene Tagebuch des Benutzers
  --import PFAD... --athlete NAME
                      übernimmt Dateien, Ordner (mit Unterordnern) und Archive (zip, auch
                      ineinander, mit )" +
                                    sessions::PackedSessionSuffixes("/") +
                                    R"() für den Sportler; schon
                      vorhandene Trainings werden gezählt, nicht doppelt gespeichert
  --sessions [--athlete NAME] [--json]
                      die Trainings (eines Sportlers oder aller) mit der Zeit in jedem Band
                      nach den Einstellungen ihres Tages, als Tabelle mit ; oder als JSON
  --athlete NAME --from DATUM --hfmax N [--level L] [--gender m|w] [--rest N]
                      HFmax, Leistungszustand und Ruhepuls ab DATUM (2026-03-01 oder
                      1.3.2026); legt den Sportler an, wenn er neu ist
  --squad KADER       mit --import oder --from: der Kader eines neuen Sportlers auf dem
                      Server (Vorgabe: der einzige, den die Anmeldung betreut)
  --backup DATEI      schreibt eine vollständige Kopie des Tagebuchs
  --upgrade           legt das Tagebuch auf dem Server an oder bringt es auf den Stand
  --season --athlete NAME [--weeks N] [--until DATUM] [--json]
                      die Saison: je Woche (Montag bis Sonntag) die Zeit in jedem Band,
                      die Belastung nach Edwards (mit Ruhepuls auch TRIMP nach Banister),
                      Fitness, Ermüdung, Form, Monotonie und Beanspruchung; N Wochen
                      (1-104, Vorgabe 12) bis zur Woche von DATUM (Vorgabe heute)
  --season-report DATEI.pdf
                      mit --season: die Saisonübersicht als Seite (A4, PDF)
  --csv DATEI --season --season-dir VERZ
                      eine Saisonübersicht je Sportler der Tabelle (Spalte name) in VERZ

  --help              diese Hilfe
  --version           Version

Rückgabewert: 0 in Ordnung, 1 fehlerhafte Zeilen oder Dateifehler, 2 falscher Aufruf,
128 + Signalnummer nach einem Abbruch (130 bei Strg+C, 143 bei SIGTERM).
Dateien werden nur vollständig geschrieben: bei einem Fehler bleibt die alte Datei erhalten.
"-" als DATEI bei --chart, --report, --overview und --workout schreibt auf die
Standardausgabe (die Schritte des Workouts dann auf die Standardfehlerausgabe).
)";
    // The pointer stays valid for the rest of the program because the string is static and never
    // changed.
    return text.c_str();
}

} // namespace cli
