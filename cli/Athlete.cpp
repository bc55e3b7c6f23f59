#include "Athlete.h"

#include "TextRules.h"

#include <QString>
#include <cstdio>

namespace cli {

namespace {
std::string Lower(const std::string& text) {
    return QString::fromUtf8(text).toLower().toStdString();
}
} // namespace

std::optional<int> ParseGender(const std::string& text) {
    const std::string t = Lower(text);
    if (t == "m" || t == Lower(zones::GenderNames()[0]))
        return zones::GenderMale;
    if (t == "w" || t == Lower(zones::GenderNames()[1]))
        return zones::GenderFemale;
    return std::nullopt;
}

std::optional<int> ParseSport(const std::string& text) {
    const std::string t = Lower(text);
    for (std::size_t i = 0; i < zones::SportNames().size(); ++i)
        if (t == Lower(zones::SportNames()[i]))
            return static_cast<int>(i);
    return std::nullopt;
}

std::optional<int> ParseLevel(const std::string& text) {
    const auto v = platform::TryStrToInt(QString::fromUtf8(text));
    if (!v || *v < zones::LevelMin || *v > zones::LevelMax)
        return std::nullopt;
    return *v;
}

const char* GenderCode(int gender) {
    return gender == zones::GenderFemale ? "w" : "m";
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char ch : text) {
        switch (ch) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (ch < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", ch);
                out += buf;
            } else {
                out += static_cast<char>(ch);
            }
        }
    }
    return out + "\"";
}

std::string AthleteJson(const TAthlete& a, bool withName) {
    std::string out = "{";
    if (withName)
        out += "\"name\":" + JsonString(a.Name) + ",";
    if (a.Age)
        out += "\"age\":" + std::to_string(*a.Age) + ",";
    out += "\"hfmax\":" + std::to_string(a.HFmax) + ",\"level\":" + std::to_string(a.Level) +
           ",\"gender\":\"" + GenderCode(a.Gender) +
           "\",\"sport\":" + JsonString(zones::SportNames()[static_cast<std::size_t>(a.Sport)]) +
           ",\"zones\":[";
    for (int z = 0; z < zones::ZoneCount; ++z) {
        if (z)
            out += ",";
        out += "{\"zone\":" + std::to_string(z + 1) +
               ",\"label\":" + JsonString(zones::ZoneTable()[static_cast<std::size_t>(z)].Label) +
               ",\"low\":" + std::to_string(a.Zones.Low(z)) +
               ",\"high\":" + std::to_string(a.Zones.High(z)) +
               ",\"text\":" + JsonString(zones::ZoneRangeText(a.Zones.Low(z), a.Zones.High(z))) +
               "}";
    }
    return out + "]}";
}

} // namespace cli
