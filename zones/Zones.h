// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The training-zone model: zone table, zone calculation, range text, HFmax rule of thumb.
// Pure C++; no window and no toolkit.

#include <array>
#include <cstdint>
#include <string>

namespace zones {

// One row of the fixed zone table. Colours are $00BBGGRR values.
struct TZoneInfo {
    const char* Label;    // UTF-8
    std::uint32_t Colour; // $00BBGGRR
    double BarHeight;     // vertical position of the zone's bar, 0 ... 1
    int IntensityTenths;  // k as tenths: 1.0 -> 10, 1.1 -> 11, 1.2 -> 12
    int WomenHundredths;  // w as hundredths: 1.1 -> 110, 1.06 -> 106, 1.03 -> 103
};

constexpr int ZoneCount = 3;
constexpr int LevelMin = 0;
constexpr int LevelMax = 6;
constexpr int LevelDefault = 3;
constexpr int GenderMale = 0;
constexpr int GenderFemale = 1;
constexpr int SportRunning = 0;
constexpr std::int32_t HFmaxDefault = 190;

// The three zones in order (zone 1 first).
const std::array<TZoneInfo, ZoneCount>& ZoneTable();

// Gender names as shown in the gender group, index 0 and 1 (UTF-8).
const std::array<const char*, 2>& GenderNames();
// Sport names as shown in the sport list (UTF-8); only running exists.
const std::array<const char*, 1>& SportNames();

// Six bounds in beats per minute, zone 1 low first.
struct TZoneBounds {
    std::int32_t Zone1Low = 0, Zone1High = 0;
    std::int32_t Zone2Low = 0, Zone2High = 0;
    std::int32_t Zone3Low = 0, Zone3High = 0;
    std::int32_t Low(int zone) const;  // zone 0, 1 or 2
    std::int32_t High(int zone) const; // zone 0, 1 or 2
    bool operator==(const TZoneBounds&) const = default;
};

// Zone centre in exact decimal arithmetic, rounded half to even. Throws std::out_of_range
// for a level outside 0...6, a gender other than 0/1, a sport other than 0, or a zone
// outside 0...2.
std::int32_t ZoneCentre(std::int32_t hfmax, int level, int gender, int sport, int zone);

// The three zones for the inputs, clamped from the top zone down. Exact for every int32
// HFmax; throws std::out_of_range like ZoneCentre for inputs outside their lists.
TZoneBounds ComputeZones(std::int32_t hfmax, int level, int gender, int sport);

// "<low>-<high> s/min", e.g. "132-142 s/min" or "-5--10 s/min".
std::string ZoneRangeText(std::int32_t low, std::int32_t high);

// Rule of thumb: 220 - age below 19, else 208 - 0.7 * age rounded half to even.
// Results beyond the 32-bit range are saturated.
std::int32_t EstimateHFmax(std::int32_t age);

// Rounds num/den (den > 0) to the nearest whole number, an exact half to the even one.
std::int64_t DivRoundHalfEven(std::int64_t num, std::int64_t den);

} // namespace zones
