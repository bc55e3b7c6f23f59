// SPDX-License-Identifier: GPL-3.0-or-later
#include "zones/Zones.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace zones {

namespace {

// Table rows in zone order, with the index used as the zone number: label, colour, bar height,
// intensity in tenths and the women's factor in hundredths.
const std::array<TZoneInfo, ZoneCount> kZones{{
    {"Fettstoffwechseltraining GA 1", 0x0000FF00u, 0.25, 10, 110},
    {"Herzkreislauftraining GA 1-2", 0x0000FFFFu, 0.5, 11, 106},
    {"Intensives Ausdauertraining GA 2", 0x000000FFu, 0.75, 12, 103},
}};

const std::array<const char*, 2> kGenders{{"M\u00e4nnlich", "Weiblich"}};
const std::array<const char*, 1> kSports{{"Laufen"}};

// Base fraction 0.7 as tenths, level factor (100 + p) / 100, intensity in tenths and the
// gender factor in hundredths: the exact centre is a whole numerator over 10^6.
constexpr std::int64_t kCentreDenominator = 10 * 100 * 10 * 100;
// Each zone spans its centre ±5 beats. Zone 3's top is held at least 10 beats below HFmax.
constexpr std::int32_t kHalfWidth = 5;
constexpr std::int32_t kTopDistance = 10;

// Clamps a 64-bit value into int32 instead of letting it wrap.
std::int32_t Saturate(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Throws std::out_of_range for any level, gender or sport outside its list. Running is the only
// sport accepted.
void CheckInputs(int level, int gender, int sport) {
    if (level < LevelMin || level > LevelMax)
        throw std::out_of_range("level outside 0...6");
    if (gender != GenderMale && gender != GenderFemale)
        throw std::out_of_range("gender index outside 0...1");
    if (sport != SportRunning)
        throw std::out_of_range("unknown sport index");
}

// The exact centre is hfmax·7·(100+level)·k·g / 10^6, rounded half to even. For 190, level 3, men,
// zone 1 the numerator is 136990000, giving 136.99 and then 137. Even the largest factors
// (7·106·12·110 = 979440) times |int32| stay well inside int64. The zone index is not checked
// here.
std::int64_t CentreUnchecked(std::int64_t hfmax, int level, int gender, int zone) {
    const TZoneInfo& z = kZones[static_cast<std::size_t>(zone)];
    const std::int64_t g = gender == GenderFemale ? z.WomenHundredths : 100;
    // The running factor is 1.0 and leaves the product unchanged.
    const std::int64_t num = hfmax * 7 * (100 + level) * z.IntensityTenths * g;
    return DivRoundHalfEven(num, kCentreDenominator);
}

} // namespace

const std::array<TZoneInfo, ZoneCount>& ZoneTable() {
    return kZones;
}
const std::array<const char*, 2>& GenderNames() {
    return kGenders;
}
const std::array<const char*, 1>& SportNames() {
    return kSports;
}

// Any zone other than 0, 1 or 2 throws instead of returning a bound.
std::int32_t TZoneBounds::Low(int zone) const {
    switch (zone) {
    case 0:
        return Zone1Low;
    case 1:
        return Zone2Low;
    case 2:
        return Zone3Low;
    }
    throw std::out_of_range("zone index");
}

std::int32_t TZoneBounds::High(int zone) const {
    switch (zone) {
    case 0:
        return Zone1High;
    case 1:
        return Zone2High;
    case 2:
        return Zone3High;
    }
    throw std::out_of_range("zone index");
}

// First turns C++'s truncating division into floor division, then rounds the remainder. For −63/2:
// q = −31 and r = −1 become q = −32 and r = 1. Then 2r equals den and q is even, so the result
// stays −32. Requires den > 0.
std::int64_t DivRoundHalfEven(std::int64_t num, std::int64_t den) {
    std::int64_t q = num / den;
    std::int64_t r = num % den;
    if (r < 0) { // floor division
        r += den;
        --q;
    }
    const std::int64_t twice = 2 * r;
    if (twice > den || (twice == den && (q & 1) != 0))
        ++q;
    return q;
}

// Unlike CentreUnchecked, checks the zone index here, since that index selects a table row.
std::int32_t ZoneCentre(std::int32_t hfmax, int level, int gender, int sport, int zone) {
    CheckInputs(level, gender, sport);
    if (zone < 0 || zone >= ZoneCount)
        throw std::out_of_range("zone index");
    return Saturate(CentreUnchecked(hfmax, level, gender, zone));
}

TZoneBounds ComputeZones(std::int32_t hfmax, int level, int gender, int sport) {
    CheckInputs(level, gender, sport);
    // Centres are below 0.92 * |HFmax|, so they and their +-5 stay within 32 bits; only
    // HFmax - 10 can leave the range, and that is saturated instead of wrapping.
    const std::int64_t c1 = CentreUnchecked(hfmax, level, gender, 0);
    const std::int64_t c2 = CentreUnchecked(hfmax, level, gender, 1);
    const std::int64_t c3 = CentreUnchecked(hfmax, level, gender, 2);

    // Bounds are set from zone 3 downward. Each high is capped at the next zone's low and each low
    // at its own high, so the zones never overlap. Zone 3's high is capped at HFmax − 10, which
    // can drop it below its low: HFmax 10 at level 3 gives centre 9 and zone 3 of 4...0.
    TZoneBounds b;
    b.Zone3Low = Saturate(c3 - kHalfWidth);
    b.Zone3High =
        Saturate(std::min<std::int64_t>(std::int64_t{hfmax} - kTopDistance, c3 + kHalfWidth));
    b.Zone2High = Saturate(std::min<std::int64_t>(c2 + kHalfWidth, b.Zone3Low));
    b.Zone2Low = Saturate(std::min<std::int64_t>(c2 - kHalfWidth, b.Zone2High));
    b.Zone1High = Saturate(std::min<std::int64_t>(c1 + kHalfWidth, b.Zone2Low));
    b.Zone1Low = Saturate(std::min<std::int64_t>(c1 - kHalfWidth, b.Zone1High));
    return b;
}

// Does not order or check the bounds, so reversed or negative values print as given.
std::string ZoneRangeText(std::int32_t low, std::int32_t high) {
    return std::to_string(low) + "-" + std::to_string(high) + " s/min";
}

// Below 19 the estimate is 220 − age; otherwise (2080 − 7·age)/10, rounded half to even. Age 25
// gives 1905/10 = 190.5, which becomes 190. The age is widened to 64 bits so extreme ages saturate
// instead of overflowing.
std::int32_t EstimateHFmax(std::int32_t age) {
    const std::int64_t a = age;
    if (a < 19)
        return Saturate(220 - a);
    return Saturate(DivRoundHalfEven(2080 - 7 * a, 10));
}

} // namespace zones
