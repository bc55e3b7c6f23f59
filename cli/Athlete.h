// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One athlete's inputs as the companion reads them, and their zones as it writes them.

#include "zones/Zones.h"

#include <QJsonObject>

#include <optional>
#include <string>
#include <string_view>

namespace cli {

struct TAthlete {
    std::string Name;
    std::optional<std::int32_t> Age; // set when HFmax was estimated from the age
    std::int32_t HFmax = zones::HFmaxDefault;
    int Level = zones::LevelDefault;
    int Gender = zones::GenderMale;
    int Sport = zones::SportRunning;
    zones::TZoneBounds Zones;
    std::string Sessions; // the table's session cell: recorded sessions, separated by "|"
};

// Reads a gender: "m", "w", "Männlich", "Weiblich" (any letter case). Nothing when unknown.
std::optional<int> ParseGender(std::string_view text);
// Reads a sport name from the sport list ("Laufen", any letter case).
std::optional<int> ParseSport(std::string_view text);
// Reads a level 0...6 by the whole-number rule.
std::optional<int> ParseLevel(std::string_view text);

// Short gender code for tables: "m" or "w".
const char* GenderCode(int gender);

// The athlete as a JSON object: name (when asked for), age (when estimated), hfmax, level,
// gender, sport and the three zones with label, bounds and range text.
QJsonObject AthleteJson(const TAthlete& a, bool withName);

// A JSON value on one line, UTF-8.
std::string JsonText(const QJsonObject& object);

// Text from a table made safe for a terminal: control characters (C0, DEL, C1), direction
// marks and line separators (U+202E, U+2066, U+2028, ...) and bytes that are not UTF-8 are
// shown as escapes (\x1B, \u009B, \u202E), everything else as it is.
std::string TerminalSafe(const std::string& text);
// At most maxChars characters of text, cut at a whole character and ended by "…" when cut.
std::string Excerpt(const std::string& text, std::size_t maxChars = 60);

} // namespace cli
