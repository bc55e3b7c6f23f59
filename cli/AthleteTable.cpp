// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/AthleteTable.h"

#include "platform/TextRules.h"

#include <QString>
#include <cerrno>
#include <cstring>

namespace cli {

namespace {
// Only spaces and tabs are trimmed, so "  m\t" gives "m" and a blank text gives an empty view.
std::string_view Trim(std::string_view s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}
} // namespace

TAthleteTable::TAthleteTable(std::FILE* in) : FReader(in) {
    std::vector<std::string> header;
    // ReadHeader failing with the stream's error flag set means the input could not be read;
    // failing without it means the input has no header line.
    if (!FReader.ReadHeader(header)) {
        // A folder, a device that cannot be read or a failing disk is no empty table.
        if (std::ferror(in))
            throw ETableError(std::string("Die Tabelle kann nicht gelesen werden: ") +
                              std::strerror(errno) + ".");
        throw ETableError("Die Tabelle ist leer: es fehlt die Kopfzeile mit den Spaltennamen.");
    }
    // Every record must later have exactly this many fields, or Next rejects the row.
    FColumns = header.size();
    for (std::size_t i = 0; i < header.size(); ++i) {
        const std::string_view name = Trim(header[i]);
        const std::string h = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))
                                  .toLower()
                                  .toStdString();
        // Matching uses the trimmed, lower-cased name, so " HFmax " fills FHFmax. Each slot stores
        // the column's index.
        int* slot = h == "name"      ? &FName
                    : h == "hfmax"   ? &FHFmax
                    : h == "age"     ? &FAge
                    : h == "level"   ? &FLevel
                    : h == "gender"  ? &FGender
                    : h == "sport"   ? &FSport
                    : h == "session" ? &FSession
                                     : nullptr;
        if (!slot)
            throw ETableError("Kopfzeile: unbekannte Spalte '" + Excerpt(std::string(name)) +
                              "' (erlaubt: name, hfmax, age, level, gender, sport, session).");
        // A slot at zero or above was already filled by an earlier column, and that is how a
        // duplicate name is found.
        if (*slot >= 0)
            throw ETableError("Kopfzeile: die Spalte '" + Excerpt(h) + "' kommt zweimal vor.");
        *slot = static_cast<int>(i);
    }
    // name, level and gender are required, together with at least one of hfmax or age; sport and
    // session may be left out.
    if (FName < 0)
        throw ETableError("Kopfzeile: die Spalte 'name' fehlt.");
    if (FHFmax < 0 && FAge < 0)
        throw ETableError("Kopfzeile: es fehlt eine Spalte 'hfmax' oder 'age'.");
    if (FLevel < 0)
        throw ETableError("Kopfzeile: die Spalte 'level' fehlt.");
    if (FGender < 0)
        throw ETableError("Kopfzeile: die Spalte 'gender' fehlt.");
}

// Returns false only when no record is left. True with a non-empty error means the row was
// rejected and the fields of a are not fully set.
bool TAthleteTable::Next(TAthlete& a, std::string& error) {
    error.clear();
    if (!FReader.ReadRecord(FFields))
        return false;
    // The line is named only in a message, so nothing is built for a good row.
    const auto where = [&] { return "Zeile " + std::to_string(FReader.LineNumber()) + ": "; };
    if (FReader.UnterminatedQuote()) {
        error = where() + "ein Anführungszeichen wird bis zum Ende der Datei nicht geschlossen.";
        return true;
    }
    if (FFields.size() != FColumns) {
        error = where() + std::to_string(FFields.size()) +
                (FFields.size() == 1 ? " Feld" : " Felder") + " statt " + std::to_string(FColumns) +
                " (Trennzeichen '" + Separator() + "').";
        return true;
    }
    const auto field = [&](int column) -> const std::string& {
        return FFields[static_cast<std::size_t>(column)];
    };
    // a is reused from row to row, so every field is reset here and no value from the previous row
    // can survive.
    a.Name.assign(field(FName));
    a.Age.reset();
    a.HFmax = zones::HFmaxDefault;
    a.Level = zones::LevelDefault;
    a.Gender = zones::GenderMale;
    a.Sport = zones::SportRunning;
    a.Zones = {};
    a.Sessions.clear();

    // On failure the lambda writes the message into error and returns nothing, and each caller
    // then returns true at once.
    const auto whole = [&](int column, const char* what) -> std::optional<std::int32_t> {
        const std::string& text = field(column);
        if (auto v = platform::TryUtf8ToInt(text))
            return v;
        error = where() + "'" + Excerpt(text) + "' ist kein gültiger Integerwert (Spalte " + what +
                ").";
        return std::nullopt;
    };

    // hfmax is used unless an age column exists and the hfmax cell is empty. For example, hfmax ""
    // with age "40" sets Age to 40 and estimates HFmax from it.
    if (FHFmax >= 0 && !(FAge >= 0 && field(FHFmax).empty())) {
        const auto hf = whole(FHFmax, "hfmax");
        if (!hf)
            return true;
        a.HFmax = *hf;
    } else {
        const auto age = whole(FAge, "age");
        if (!age)
            return true;
        a.Age = *age;
        a.HFmax = zones::EstimateHFmax(*age);
    }
    const std::string& level = field(FLevel);
    // An empty level cell keeps LevelDefault.
    if (!level.empty()) {
        const auto lv = whole(FLevel, "level");
        if (!lv)
            return true;
        // Out-of-range levels get their own message that names the value, instead of the plain
        // whole-number error.
        if (*lv < zones::LevelMin || *lv > zones::LevelMax) {
            error = where() + "der Leistungszustand " + std::to_string(*lv) +
                    " liegt nicht zwischen 0 und 6 (Spalte level).";
            return true;
        }
        a.Level = *lv;
    }
    const auto gender = ParseGender(Trim(field(FGender)));
    if (!gender) {
        error = where() + "unbekanntes Geschlecht '" + Excerpt(field(FGender)) +
                "' (erlaubt: m, w, Männlich, Weiblich; Spalte gender).";
        return true;
    }
    a.Gender = *gender;
    // A missing, empty or blank sport cell keeps SportRunning.
    if (FSport >= 0 && !Trim(field(FSport)).empty()) {
        const auto sport = ParseSport(Trim(field(FSport)));
        if (!sport) {
            error = where() + "unbekannte Sportart '" + Excerpt(field(FSport)) +
                    "' (erlaubt: Laufen; Spalte sport).";
            return true;
        }
        a.Sport = *sport;
    }
    // The session cell is kept as it is; it is not split at "|" here.
    if (FSession >= 0)
        a.Sessions = field(FSession);
    // Zones are computed last and only for a row that passed every check.
    a.Zones = zones::ComputeZones(a.HFmax, a.Level, a.Gender, a.Sport);
    return true;
}

} // namespace cli
