// SPDX-License-Identifier: GPL-3.0-or-later
#include "Options.h"

#include "Athlete.h"

#include <QString>
#include <QStringList>

namespace cli {

namespace {

const char* const kFormats[] = {"BMP", "GIF", "JPEG", "PNG", "EMF", "SVG", "PDF"};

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

TOptions ParseOptions(const std::vector<std::string>& args) {
    TOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string opt = args[i];
        std::optional<std::string> inlineValue;
        if (opt.rfind("--", 0) == 0) {
            if (const auto eq = opt.find('='); eq != std::string::npos) {
                inlineValue = opt.substr(eq + 1);
                opt.resize(eq);
            }
        }
        const auto value = [&]() -> std::string {
            if (inlineValue)
                return *inlineValue;
            if (i + 1 >= args.size())
                throw EUsageError("die Option " + opt + " braucht einen Wert");
            return args[++i];
        };
        const auto flag = [&]() {
            if (inlineValue)
                throw EUsageError("die Option " + opt + " nimmt keinen Wert");
        };
        if (opt == "--help" || opt == "-h") {
            flag();
            o.Help = true;
        } else if (opt == "--version") {
            flag();
            o.Version = true;
        } else if (opt == "--json") {
            flag();
            o.Json = true;
        } else if (opt == "--hfmax") {
            o.HFmax = value();
        } else if (opt == "--age") {
            o.Age = value();
        } else if (opt == "--level") {
            const std::string v = value();
            const auto level = ParseLevel(v);
            if (!level)
                throw EUsageError("--level erwartet eine ganze Zahl von 0 bis 6, nicht '" + v +
                                  "'");
            o.Level = *level;
        } else if (opt == "--gender") {
            const std::string v = value();
            const auto g = ParseGender(v);
            if (!g)
                throw EUsageError("--gender erwartet m, w, Männlich oder Weiblich, nicht '" + v +
                                  "'");
            o.Gender = *g;
        } else if (opt == "--sport") {
            const std::string v = value();
            const auto s = ParseSport(v);
            if (!s)
                throw EUsageError("--sport kennt nur Laufen, nicht '" + v + "'");
            o.Sport = *s;
        } else if (opt == "--csv") {
            o.Csv = value();
        } else if (opt == "--chart") {
            o.Chart = value();
        } else if (opt == "--format") {
            o.Format = value();
        } else if (opt == "--size") {
            o.Size = ParseSize(value());
        } else if (opt == "--report") {
            o.Report = value();
        } else if (opt == "--name") {
            o.Name = value();
        } else if (opt == "--report-dir") {
            o.ReportDir = value();
        } else {
            throw EUsageError("unbekannte Option '" + args[i] + "'");
        }
    }
    if (o.Help || o.Version)
        return o;
    if (o.HFmax && o.Age)
        throw EUsageError("--hfmax und --age schließen sich aus");
    if (o.Csv && (o.HFmax || o.Age))
        throw EUsageError(
            "--csv liest HFmax oder Alter aus der Tabelle; --hfmax und --age passen nicht dazu");
    if (o.Csv && o.Chart)
        throw EUsageError("--chart zeichnet einen einzelnen Sportler und passt nicht zu --csv");
    if (o.Csv && o.Report)
        throw EUsageError("für eine Tabelle ist --report-dir VERZEICHNIS gedacht, nicht --report");
    if (o.ReportDir && !o.Csv)
        throw EUsageError("--report-dir braucht eine Tabelle mit --csv");
    if (o.Name && !o.Report)
        throw EUsageError("--name gehört zu --report");
    if (o.Chart) {
        bool known = false;
        for (const char* f : kFormats)
            known = known || o.Format == f;
        if (!known)
            throw EUsageError("--chart braucht --format BMP, GIF, JPEG, PNG, EMF, SVG oder PDF" +
                              (o.Format.empty() ? std::string() : ", nicht '" + o.Format + "'"));
    } else if (!o.Format.empty()) {
        throw EUsageError("--format gehört zu --chart");
    }
    if ((o.Chart && o.Report) || (o.Json && (o.Chart || o.Report || o.ReportDir)))
        throw EUsageError("--chart, --report, --report-dir und --json bitte einzeln verwenden");
    return o;
}

const char* HelpText() {
    return R"(Aufruf: pulszonen [OPTIONEN]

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
  --chart DATEI --format BMP|GIF|JPEG|PNG|EMF|SVG|PDF [--size BREITExHÖHE]
                      zeichnet das Zonendiagramm (Vorgabe 800x600; EMF immer in der
                      Bildschirmgröße des Diagramms)

Empfehlung als PDF:
  --report DATEI.pdf [--name "Name, Vorname"]

Tabelle mit vielen Sportlern:
  --csv DATEI         Tabelle mit Kopfzeile: name; hfmax oder age; level; gender;
                      optional sport. Trennzeichen ; oder , (aus der Kopfzeile erkannt),
                      UTF-8 mit oder ohne BOM. "-" liest die Standardeingabe.
                      Ausgabe als Tabelle (gleiches Trennzeichen) oder mit --json.
  --report-dir VERZ   mit --csv: eine Empfehlung (PDF) je Sportler in VERZ

  --help              diese Hilfe
  --version           Version

Rückgabewert: 0 in Ordnung, 1 fehlerhafte Zeilen oder Dateifehler, 2 falscher Aufruf,
128 + Signalnummer nach einem Abbruch (130 bei Strg+C, 143 bei SIGTERM).
Dateien werden nur vollständig geschrieben: bei einem Fehler bleibt die alte Datei erhalten.
)";
}

} // namespace cli
