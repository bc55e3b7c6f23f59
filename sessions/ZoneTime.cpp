// SPDX-License-Identifier: GPL-3.0-or-later
#include "sessions/ZoneTime.h"

#include "sessions/Input.h"

#include <algorithm>
#include <cmath>

namespace sessions {

TBand BandOf(const zones::TZoneBounds& z, int hr) {
    if (hr < MinHeartRate || hr > MaxHeartRate)
        return BandNoHeartRate;
    // From the top zone down, so that a rate on a shared bound counts to the higher zone.
    if (hr >= z.Zone3Low && hr <= z.Zone3High)
        return BandZone3;
    if (hr >= z.Zone2Low && hr <= z.Zone2High)
        return BandZone2;
    if (hr >= z.Zone1Low && hr <= z.Zone1High)
        return BandZone1;
    if (hr < z.Zone1Low)
        return BandBelow;
    if (hr > z.Zone3High)
        return BandAbove;
    if (hr < z.Zone2Low)
        return BandGap12;
    return BandGap23;
}

bool HasGap(const zones::TZoneBounds& z, int gap) {
    const std::int64_t low = gap == 0 ? z.Zone1High : z.Zone2High;
    const std::int64_t high = gap == 0 ? z.Zone2Low : z.Zone3Low;
    return high - low > 1;
}

std::string BandLabel(TBand band) {
    switch (band) {
    case BandBelow:
        return "unter Zone 1";
    case BandZone1:
        return "Zone 1";
    case BandGap12:
        return "zwischen Zone 1 und 2";
    case BandZone2:
        return "Zone 2";
    case BandGap23:
        return "zwischen Zone 2 und 3";
    case BandZone3:
        return "Zone 3";
    case BandAbove:
        return "über Zone 3";
    case BandNoHeartRate:
        return "ohne Herzfrequenz";
    case BandCount:
        break;
    }
    return {};
}

std::array<int, BandCount> ShareTenths(const std::array<std::int64_t, BandCount>& parts) {
    std::array<int, BandCount> shares{};
    std::int64_t total = 0;
    for (const std::int64_t p : parts)
        total += p;
    if (total <= 0)
        return shares;
    std::array<std::int64_t, BandCount> remainder{};
    int given = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // parts[i] * 1000 without overflow for any duration a recording can have.
        const std::int64_t whole = parts[i] / total * 1000 + (parts[i] % total) * 1000 / total;
        remainder[i] = (parts[i] % total) * 1000 % total;
        shares[i] = static_cast<int>(whole);
        given += shares[i];
    }
    for (; given < 1000; ++given) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < parts.size(); ++i)
            if (remainder[i] > remainder[best])
                best = i;
        ++shares[best];
        remainder[best] = -1;
    }
    return shares;
}

TZoneTimer::TZoneTimer(const zones::TZoneBounds& zones) : FZones(zones) {
    FResult.Curve.reserve(MaxCurvePoints + 2);
}

void TZoneTimer::Advance(std::int64_t t) {
    if (!FStarted) {
        FStarted = true;
        FCursor = t;
        FResult.StartMs = t;
        return;
    }
    if (t <= FCursor)
        return;
    const std::int64_t span = t - FCursor;
    if (FHolding && span <= MaxHoldMs) {
        const TBand band = BandOf(FZones, FHeldRate);
        FResult.BandMs[band] += span;
        FResult.MovingMs += span;
        if (band != BandNoHeartRate) {
            FResult.RateMs[static_cast<std::size_t>(FHeldRate)] += span;
            FRateMs += double(FHeldRate) * double(span);
            FRateTimeMs += span;
            AddCurve(FCursor, t, FHeldRate);
        } else {
            FBreakPending = true;
        }
    } else {
        FResult.PausedMs += span;
        FBreakPending = true;
    }
    FCursor = t;
}

void TZoneTimer::Sample(const TSample& s) {
    if (FResult.Samples > 0 && s.TimeMs <= FLastSample) {
        ++FResult.SkippedSamples;
        return;
    }
    ++FResult.Samples;
    FLastSample = s.TimeMs;
    Advance(s.TimeMs);
    const bool valid = s.HeartRate >= MinHeartRate && s.HeartRate <= MaxHeartRate;
    FHolding = FRunning;
    FHeldRate = valid ? s.HeartRate : NoHeartRate;
    if (valid && FRunning)
        FResult.MaxHeartRate = std::max(FResult.MaxHeartRate, s.HeartRate);
}

void TZoneTimer::Timer(std::int64_t timeMs, bool running) {
    if (FStarted) {
        Advance(timeMs);
        // After a stop nothing holds; after a start the next sample holds again.
        if (!running || !FRunning)
            FHolding = false;
    }
    FRunning = running;
}

void TZoneTimer::Sport(int sport) {
    FResult.Sport = sport;
}

void TZoneTimer::AddCurve(std::int64_t fromMs, std::int64_t toMs, int rate) {
    const std::int64_t at = fromMs - FResult.StartMs;
    const std::int64_t bucket = at / FBucketMs;
    if (bucket != FBucket || FBreakPending) {
        if (FBucketTime > 0)
            FResult.Curve.push_back(
                {FBucket * FBucketMs, static_cast<int>(std::lround(FBucketSum / FBucketTime))});
        if (FBreakPending && !FResult.Curve.empty() &&
            FResult.Curve.back().HeartRate != NoHeartRate)
            FResult.Curve.push_back({bucket * FBucketMs, NoHeartRate});
        FBreakPending = false;
        FBucket = bucket;
        FBucketSum = 0;
        FBucketTime = 0;
        if (FResult.Curve.size() > MaxCurvePoints)
            Compact();
    }
    FBucketSum += double(rate) * double(toMs - fromMs);
    FBucketTime += toMs - fromMs;
}

void TZoneTimer::Compact() {
    // Twice as wide buckets: neighbours merge, and a bucket keeps at most one break after
    // its point, so every round halves the curve.
    std::vector<TCurvePoint>& c = FResult.Curve;
    const std::int64_t oldMs = FBucketMs;
    while (c.size() > MaxCurvePoints / 2) {
        FBucketMs *= 2;
        std::size_t out = 0;
        std::size_t lastRate = SIZE_MAX;
        for (std::size_t i = 0; i < c.size(); ++i) {
            const TCurvePoint p = c[i];
            if (p.HeartRate == NoHeartRate) {
                if (out > 0 && c[out - 1].HeartRate != NoHeartRate)
                    c[out++] = {p.TimeMs / FBucketMs * FBucketMs, NoHeartRate};
                continue;
            }
            const std::int64_t bucket = p.TimeMs / FBucketMs;
            if (lastRate != SIZE_MAX && c[lastRate].TimeMs / FBucketMs == bucket) {
                c[lastRate].HeartRate = (c[lastRate].HeartRate + p.HeartRate + 1) / 2;
                continue;
            }
            lastRate = out;
            c[out++] = {bucket * FBucketMs, p.HeartRate};
        }
        c.resize(out);
    }
    // The open bucket continues in the new width.
    FBucket = FBucket * oldMs / FBucketMs;
}

TZoneTime TZoneTimer::Result() const {
    TZoneTime r = FResult;
    if (FBucketTime > 0)
        r.Curve.push_back(
            {FBucket * FBucketMs, static_cast<int>(std::lround(FBucketSum / FBucketTime))});
    r.AverageHeartRate = FRateTimeMs > 0 ? FRateMs / double(FRateTimeMs) : 0;
    r.ShareTenths = ShareTenths(r.BandMs);
    return r;
}

TZoneTime ZoneTimeOfFile(const std::string& path, const zones::TZoneBounds& zones,
                         const std::string& name, TFormat* format) {
    TZoneTimer timer(zones);
    const TFormat read = ReadSessionFile(path, timer, name);
    if (format)
        *format = read;
    const std::string& shown = name.empty() ? path : name;
    TZoneTime r = timer.Result();
    if (r.Samples == 0)
        throw ESessionError(FileMessage(shown, "enthält keine Messpunkte"));
    if (r.MaxHeartRate == NoHeartRate)
        throw ESessionError(FileMessage(shown, "enthält keine Herzfrequenz"));
    return r;
}

TZoneTime SumZoneTimes(const std::vector<TZoneTime>& parts) {
    TZoneTime sum;
    double rateMs = 0;
    std::int64_t rateTime = 0;
    bool first = true;
    for (const TZoneTime& p : parts) {
        for (std::size_t b = 0; b < BandCount; ++b)
            sum.BandMs[b] += p.BandMs[b];
        for (std::size_t r = 0; r < sum.RateMs.size(); ++r)
            sum.RateMs[r] += p.RateMs[r];
        sum.MovingMs += p.MovingMs;
        sum.PausedMs += p.PausedMs;
        sum.Samples += p.Samples;
        sum.SkippedSamples += p.SkippedSamples;
        sum.MaxHeartRate = std::max(sum.MaxHeartRate, p.MaxHeartRate);
        const std::int64_t withRate = p.MovingMs - p.BandMs[BandNoHeartRate];
        rateMs += p.AverageHeartRate * double(withRate);
        rateTime += withRate;
        sum.StartMs = first ? p.StartMs : std::min(sum.StartMs, p.StartMs);
        sum.Sport = first || sum.Sport == p.Sport ? p.Sport : -1;
        first = false;
    }
    sum.AverageHeartRate = rateTime > 0 ? rateMs / double(rateTime) : 0;
    sum.ShareTenths = ShareTenths(sum.BandMs);
    return sum;
}

TZoneTime WithZones(const TZoneTime& time, const zones::TZoneBounds& zones) {
    TZoneTime r = time;
    for (std::size_t b = 0; b < BandCount; ++b)
        if (b != BandNoHeartRate)
            r.BandMs[b] = 0;
    for (int rate = MinHeartRate; rate <= MaxHeartRate; ++rate)
        r.BandMs[BandOf(zones, rate)] += time.RateMs[static_cast<std::size_t>(rate)];
    r.ShareTenths = ShareTenths(r.BandMs);
    return r;
}

std::string BandLine(TBand band, const zones::TZoneBounds& z) {
    const std::string label = BandLabel(band);
    switch (band) {
    case BandZone1:
        return label + " (" + zones::ZoneRangeText(z.Zone1Low, z.Zone1High) + ")";
    case BandZone2:
        return label + " (" + zones::ZoneRangeText(z.Zone2Low, z.Zone2High) + ")";
    case BandZone3:
        return label + " (" + zones::ZoneRangeText(z.Zone3Low, z.Zone3High) + ")";
    default:
        return label;
    }
}

std::uint32_t BandColour(TBand band) {
    switch (band) {
    case BandZone1:
        return zones::ZoneTable()[0].Colour;
    case BandZone2:
        return zones::ZoneTable()[1].Colour;
    case BandZone3:
        return zones::ZoneTable()[2].Colour;
    case BandBelow:
        return 0x00D8B48C; // light blue: easier than asked
    case BandAbove:
        return 0x004A30A0; // dark red: harder than asked
    case BandNoHeartRate:
        return 0x00D0D0D0;
    default:
        return 0x00A8A8A8; // the gaps between zones
    }
}

bool BandShown(TBand band, const zones::TZoneBounds& z, const TZoneTime& t) {
    if (band == BandGap12 || band == BandGap23)
        return HasGap(z, band == BandGap12 ? 0 : 1) || t.BandMs[band] > 0;
    return true;
}

std::string DurationText(std::int64_t ms) {
    const std::int64_t s = (std::max<std::int64_t>(ms, 0) + 500) / 1000;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    return buffer;
}

std::string ShareText(int tenths) {
    return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10);
}

} // namespace sessions
