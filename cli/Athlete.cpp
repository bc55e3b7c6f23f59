// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Athlete.h"

#include "platform/TextRules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <cstdio>
#include <string>
#include <vector>

namespace cli {

namespace {

// The words a table may use for a gender or a sport, lower-cased once.
struct TWords {
    std::vector<std::string> Male, Female, Sports;
};

// Lower-cases through QString so that letters outside ASCII follow Unicode's case rules as well;
// the result is UTF-8 again.
std::string Lower(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
        .toLower()
        .toStdString();
}

const TWords& Words() {
    // The function-local static is built on the first call only, so every later parse reuses the
    // lower-cased lists instead of converting the names again.
    static const TWords words = [] {
        TWords w;
        // Each gender accepts two words: its short code and the lower-cased name taken from
        // GenderNames, where index 0 is read as male and 1 as female.
        w.Male = {"m", Lower(zones::GenderNames()[0])};
        w.Female = {"w", Lower(zones::GenderNames()[1])};
        // Sports keeps the order of SportNames, so a word's position in this list is the sport
        // number that ParseSport returns.
        for (const char* sport : zones::SportNames())
            w.Sports.push_back(Lower(sport));
        return w;
    }();
    return words;
}

// A byte at or above 0x80 belongs to a multi-byte sequence or is not UTF-8, and only text without
// such bytes may take the byte-by-byte comparison in IsWord.
bool IsAscii(std::string_view text) {
    for (const char ch : text)
        if (static_cast<unsigned char>(ch) >= 0x80)
            return false;
    return true;
}

// Whether text, lower-cased, is word (which is lower-case already). ASCII text is compared
// byte by byte; other text is lower-cased by Unicode's rules first.
bool IsWord(std::string_view text, const std::string& word) {
    if (!IsAscii(text))
        return Lower(text) == word;
    // In ASCII each byte lower-cases to exactly one byte, so different lengths can never match;
    // for example "M" becomes 'm' and equals "m".
    if (text.size() != word.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char ch = text[i];
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
        if (ch != word[i])
            return false;
    }
    return true;
}

bool IsAnyWord(std::string_view text, const std::vector<std::string>& words) {
    for (const std::string& word : words)
        if (IsWord(text, word))
            return true;
    return false;
}

} // namespace

// The text is compared whole, without trimming, so callers pass it trimmed. Male words are tried
// first, and anything matching neither list gives nothing.
std::optional<int> ParseGender(std::string_view text) {
    if (IsAnyWord(text, Words().Male))
        return zones::GenderMale;
    if (IsAnyWord(text, Words().Female))
        return zones::GenderFemale;
    return std::nullopt;
}

std::optional<int> ParseSport(std::string_view text) {
    const auto& sports = Words().Sports;
    for (std::size_t i = 0; i < sports.size(); ++i)
        if (IsWord(text, sports[i]))
            return static_cast<int>(i);
    return std::nullopt;
}

// A number outside LevelMin...LevelMax, counted inclusively, is refused just like text that is no
// whole number.
std::optional<int> ParseLevel(std::string_view text) {
    const auto v = platform::TryUtf8ToInt(text);
    if (!v || *v < zones::LevelMin || *v > zones::LevelMax)
        return std::nullopt;
    return *v;
}

// Every value other than GenderFemale, including an unknown one, is written as "m".
const char* GenderCode(int gender) {
    return gender == zones::GenderFemale ? "w" : "m";
}

namespace {

// The length of the well-formed UTF-8 sequence at text[i] and its code point, or 0.
std::size_t Utf8Sequence(const std::string& text, std::size_t i, char32_t& cp) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t len;
    // The lead byte sets the length and its payload bits. The leads 0xC0 and 0xC1 could only start
    // overlong two-byte forms, and leads from 0xF5 up only values above U+10FFFF, so both are
    // refused.
    if (lead < 0x80) {
        cp = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        len = 2, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        len = 3, cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        len = 4, cp = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is malformed, which keeps the loop below from
    // reading past the end.
    if (i + len > text.size())
        return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: for E2 82 AC the lead gives 0x2, then 0x82, then
        // 0x20AC.
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Two-byte overlong forms are already excluded by the lead range. Surrogates and values above
    // U+10FFFF are no Unicode scalar values.
    const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

} // namespace

namespace {
// Marks that turn the direction of what follows, or break the line: on a terminal they
// make a message say something else than it does.
bool IsDirectionControl(char32_t cp) {
    return (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0x200E ||
           cp == 0x200F || cp == 0x061C || cp == 0x2028 || cp == 0x2029;
}
} // namespace

std::string TerminalSafe(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    char buf[16];
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t len = Utf8Sequence(text, i, cp);
        // For a malformed sequence, C0 controls or DEL, only the current byte is escaped and the
        // scan moves on by one byte, so a bad byte cannot hide the valid characters after it.
        if (len == 0 || cp < 0x20 || cp == 0x7F) {
            std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(text[i]));
            out += buf;
            ++i;
        } else if ((cp >= 0x80 && cp <= 0x9F) || IsDirectionControl(cp)) {
            std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(cp));
            out += buf;
            i += len;
        } else {
            out.append(text, i, len);
            i += len;
        }
    }
    return out;
}

std::string Excerpt(const std::string& text, std::size_t maxChars) {
    std::size_t i = 0;
    for (std::size_t chars = 0; i < text.size() && chars < maxChars; ++chars) {
        char32_t cp = 0;
        const std::size_t len = Utf8Sequence(text, i, cp);
        // A malformed byte counts as one character, so the loop always advances.
        i += len == 0 ? 1 : len;
    }
    // The ellipsis is added only when bytes remain after the cut. A text of exactly maxChars
    // characters comes back whole, while with maxChars 0 any non-empty text becomes just "…".
    return i < text.size() ? text.substr(0, i) + "…" : text;
}

QJsonObject AthleteJson(const TAthlete& a, bool withName) {
    QJsonObject o;
    // Texts from a table are UTF-8; bytes that are not become U+FFFD, so the JSON always is.
    if (withName)
        o.insert(QLatin1String("name"), QString::fromUtf8(a.Name));
    if (a.Age)
        o.insert(QLatin1String("age"), *a.Age);
    o.insert(QLatin1String("hfmax"), a.HFmax);
    o.insert(QLatin1String("level"), a.Level);
    o.insert(QLatin1String("gender"), QLatin1String(GenderCode(a.Gender)));
    // a.Sport is used as an index into SportNames without a check, so it must be a sport number
    // such as one from ParseSport.
    o.insert(QLatin1String("sport"),
             QString::fromUtf8(zones::SportNames()[static_cast<std::size_t>(a.Sport)]));
    QJsonArray zoneList;
    for (int z = 0; z < zones::ZoneCount; ++z) {
        // Zones are numbered from 1 in the JSON, while Low, High and ZoneTable take the zero-based
        // z.
        zoneList.append(QJsonObject{
            {QLatin1String("zone"), z + 1},
            {QLatin1String("label"),
             QString::fromUtf8(zones::ZoneTable()[static_cast<std::size_t>(z)].Label)},
            {QLatin1String("low"), a.Zones.Low(z)},
            {QLatin1String("high"), a.Zones.High(z)},
            {QLatin1String("text"),
             QString::fromStdString(zones::ZoneRangeText(a.Zones.Low(z), a.Zones.High(z)))}});
    }
    o.insert(QLatin1String("zones"), zoneList);
    return o;
}

std::string JsonText(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace cli
