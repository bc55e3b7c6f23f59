// SPDX-License-Identifier: GPL-3.0-or-later
#include "sessions/ZoneTime.h"

#include "sessions/Input.h"

#include <algorithm>
#include <cmath>

namespace sessions {

TBand BandOf(const zones::TZoneBounds& z, int hr) {
    // Rates outside the valid range fall into BandNoHeartRate, whatever the zones are.
    if (hr < MinValidHeartRate || hr > MaxValidHeartRate)
        return BandNoHeartRate;
    // From the top zone down, so that a rate on a shared bound counts to the higher zone.
    if (hr >= z.Zone3Low && hr <= z.Zone3High)
        return BandZone3;
    if (hr >= z.Zone2Low && hr <= z.Zone2High)
        return BandZone2;
    if (hr >= z.Zone1Low && hr <= z.Zone1High)
        return BandZone1;
    // Past this point the rate lies in no zone, so it is below zone 1, above zone 3, or in a gap.
    // Example: zone 1 up to 140 and zone 2 from 145 put 142 in BandGap12.
    if (hr < z.Zone1Low)
        return BandBelow;
    if (hr > z.Zone3High)
        return BandAbove;
    if (hr < z.Zone2Low)
        return BandGap12;
    return BandGap23;
}

bool HasGap(const zones::TZoneBounds& z, int gap) {
    // Gap 0 lies between zones 1 and 2, any other value between zones 2 and 3. The 64-bit values
    // keep the subtraction from overflowing.
    const std::int64_t low = gap == 0 ? z.Zone1High : z.Zone2High;
    const std::int64_t high = gap == 0 ? z.Zone2Low : z.Zone3Low;
    // There is a gap only if at least one whole rate fits between: bounds 140 and 141 leave none,
    // 140 and 142 leave 141.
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
    // BandCount is no band; it and any value outside the enumeration give an empty label.
    case BandCount:
        break;
    }
    return {};
}

// Shares are tenths of a per cent that add up to exactly 1000: each band first gets its
// rounded-down share, and the missing tenths go to the largest remainders. Example: parts {1, 1,
// 1} give 333 each plus remainder 1 each; the one missing tenth goes to the first, as ties keep
// the lower index, giving {334, 333, 333}. All zero parts give all zeros.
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
        // A band that has received a tenth drops out of the search, so no band gets more than one
        // extra.
        remainder[best] = -1;
    }
    return shares;
}

TZoneTimer::TZoneTimer(const zones::TZoneBounds& zones) : FZones(zones) {
    // Room for the capped curve plus the open bucket and a trailing break.
    FResult.Curve.reserve(MaxCurvePoints + 2);
}

void TZoneTimer::Advance(std::int64_t t) {
    // The first time only fixes the start; there is no earlier time to credit.
    if (!FStarted) {
        FStarted = true;
        FCursor = t;
        FResult.StartMs = t;
        return;
    }
    if (t <= FCursor)
        return;
    const std::int64_t span = t - FCursor;
    // The span is credited to the rate held since the previous sample, as long as the timer runs
    // and the gap is at most MaxHoldMs; a longer gap or a stopped timer counts as paused.
    if (FHolding && span <= MaxHoldMs) {
        const TBand band = BandOf(FZones, FHeldRate);
        FResult.BandMs[band] += span;
        FResult.MovingMs += span;
        // The whole span goes to the leg in which it starts, even if a leg boundary lies inside
        // it.
        TLegTime* leg = LegAt(FCursor);
        if (leg) {
            leg->BandMs[band] += span;
            leg->MovingMs += span;
        }
        if (band != BandNoHeartRate) {
            FResult.RateMs[static_cast<std::size_t>(FHeldRate)] += span;
            // The rate-times-time sum over time with a rate gives the time-weighted average in
            // Result.
            FRateMs += double(FHeldRate) * double(span);
            FRateTimeMs += span;
            if (leg) {
                leg->RateMs[static_cast<std::size_t>(FHeldRate)] += span;
                leg->MaxHeartRate = std::max(leg->MaxHeartRate, FHeldRate);
                FLegRateMs[FLeg] += double(FHeldRate) * double(span);
            }
            AddCurve(FCursor, t, FHeldRate);
            AddLaps(FCursor, t, FHeldRate);
        } else {
            // Time without rate still goes to the laps, and it breaks the curve at the next point
            // with a rate.
            AddLaps(FCursor, t, NoHeartRate);
            FBreakPending = true;
            FBreakNoRateMs += span;
        }
    } else {
        FResult.PausedMs += span;
        FBreakPending = true;
    }
    FCursor = t;
}

void TZoneTimer::Sample(const TSample& s) {
    // A sample that is not later than the previous one is counted as skipped and changes nothing.
    if (FResult.Samples > 0 && s.TimeMs <= FLastSample) {
        ++FResult.SkippedSamples;
        return;
    }
    ++FResult.Samples;
    FLastSample = s.TimeMs;
    // The span up to this sample is credited to the previous sample's rate first; only then does
    // this sample's rate become the held one.
    Advance(s.TimeMs);
    const bool valid = s.HeartRate >= MinValidHeartRate && s.HeartRate <= MaxValidHeartRate;
    if (FRunning)
        FHeld.Sample(s.TimeMs, s.HeartRate, s.SpeedMps);
    // A sample held while the timer is stopped counts nothing: its span goes to PausedMs.
    FHolding = FRunning;
    FHeldRate = valid ? s.HeartRate : NoHeartRate;
    if (valid && FRunning)
        FResult.MaxHeartRate = std::max(FResult.MaxHeartRate, s.HeartRate);
}

void TZoneTimer::Timer(std::int64_t timeMs, bool running) {
    // Timer events before the first sample only set the running state.
    if (FStarted) {
        Advance(timeMs);
        // After a stop nothing holds; after a start the next sample holds again.
        if (!running || !FRunning) {
            FHolding = false;
            FHeld.Break();
        }
    }
    FRunning = running;
}

void TZoneTimer::Sport(int sport) {
    FResult.Sport = sport;
}

void TZoneTimer::SubSport(int subSport) {
    FResult.SubSport = subSport;
}

void TZoneTimer::Legs(const std::vector<TLeg>& legs) {
    // Legs are taken in the given order, not sorted; LegAt relies on them coming in time order.
    FResult.Legs.clear();
    for (const TLeg& l : legs) {
        TLegTime leg;
        leg.Sport = l.Sport;
        leg.SubSport = l.SubSport;
        leg.StartMs = l.StartMs;
        FResult.Legs.push_back(leg);
    }
    FLegRateMs.assign(FResult.Legs.size(), 0);
    FLeg = 0;
}

void TZoneTimer::Laps(const std::vector<TLap>& laps) {
    FResult.Laps.clear();
    for (const TLap& l : laps)
        FResult.Laps.push_back({l, 0, {}, 0});
    // Sorted by start so that AddLaps can walk forward; the stable sort keeps laps with equal
    // starts in their given order.
    std::stable_sort(
        FResult.Laps.begin(), FResult.Laps.end(),
        [](const TLapTime& a, const TLapTime& b) { return a.Lap.StartMs < b.Lap.StartMs; });
    FLap = 0;
}

void TZoneTimer::WorkoutSteps(const std::vector<TFitStep>& steps) {
    FResult.WorkoutSteps = steps;
}

void TZoneTimer::AddLaps(std::int64_t from, std::int64_t to, int rate) {
    std::vector<TLapTime>& laps = FResult.Laps;
    // Spans come in rising time, so laps that ended before this span are passed for good.
    while (FLap < laps.size() && laps[FLap].Lap.EndMs <= from)
        ++FLap;
    // Every lap that overlaps the span gets its share, so overlapping laps both count the same
    // time. Example: a lap from 0 to 60000 ms and a span from 59000 to 61000 ms give the lap 1000
    // ms.
    for (std::size_t i = FLap; i < laps.size() && laps[i].Lap.StartMs < to; ++i) {
        const std::int64_t a = std::max(from, laps[i].Lap.StartMs);
        const std::int64_t b = std::min(to, laps[i].Lap.EndMs);
        if (b > a)
            laps[i].Add(rate, b - a);
    }
}

void TLapTime::Add(int rate, std::int64_t ms) {
    if (rate < MinValidHeartRate || rate > MaxValidHeartRate) {
        NoRateMs += ms;
        return;
    }
    // The rate histogram covers only rates from RateFrom up and grows at either end. Example:
    // first 140 gives RateFrom 140 with one slot; then 138 inserts two slots in front and sets
    // RateFrom to 138.
    if (RateMs.empty()) {
        RateFrom = rate;
        RateMs.assign(1, 0);
    } else if (rate < RateFrom) {
        RateMs.insert(RateMs.begin(), std::size_t(RateFrom - rate), 0);
        RateFrom = rate;
    } else if (std::size_t(rate - RateFrom) >= RateMs.size()) {
        RateMs.resize(std::size_t(rate - RateFrom) + 1, 0);
    }
    RateMs[std::size_t(rate - RateFrom)] += ms;
}

std::int64_t TLapTime::MsAt(int rate) const {
    // Rates outside the stored range count zero.
    if (rate < RateFrom || std::size_t(rate - RateFrom) >= RateMs.size())
        return 0;
    return RateMs[std::size_t(rate - RateFrom)];
}

void TZoneTimer::Truncated() {
    // Measured up to the last sample, not the last time advanced; 0 when there was no sample.
    // TruncationText shows any value that is not below zero.
    FResult.TruncatedAfterMs = FStarted ? FLastSample - FResult.StartMs : 0;
}

TLegTime* TZoneTimer::LegAt(std::int64_t timeMs) {
    // Time before the first leg's start counts to it; legs come in time order.
    std::vector<TLegTime>& legs = FResult.Legs;
    if (legs.empty())
        return nullptr;
    // FLeg only moves forward, which suits times that come in rising order.
    while (FLeg + 1 < legs.size() && legs[FLeg + 1].StartMs <= timeMs)
        ++FLeg;
    return &legs[FLeg];
}

TCurvePoint TZoneTimer::BreakPoint(std::int64_t timeMs, std::int64_t noRateMs) {
    // A NoHeartRate point marks a break in the curve; its weight carries the time without rate
    // that the break stands for.
    TCurvePoint p{timeMs, NoHeartRate};
    p.WeightMs = noRateMs;
    return p;
}

void TZoneTimer::CloseBucket() {
    if (FBucketTime <= 0)
        return;
    // The point carries the bucket's time-weighted mean and its start time, measured from the
    // recording's start.
    TCurvePoint p{FBucket * FBucketMs, static_cast<int>(std::lround(FBucketSum / FBucketTime))};
    p.Low = FBucketLow;
    p.High = FBucketHigh;
    p.WeightMs = FBucketTime;
    FResult.Curve.push_back(p);
}

void TZoneTimer::AddCurve(std::int64_t fromMs, std::int64_t toMs, int rate) {
    const std::int64_t at = fromMs - FResult.StartMs;
    // Example: with 10000 ms buckets, a span starting 25000 ms after the start falls in bucket 2.
    const std::int64_t bucket = at / FBucketMs;
    if (bucket != FBucket || FBreakPending) {
        CloseBucket();
        // A pause before the first point breaks nothing; time without heart rate there is
        // shown all the same.
        if (FBreakPending &&
            ((!FResult.Curve.empty() && FResult.Curve.back().HeartRate != NoHeartRate) ||
             FBreakNoRateMs > 0))
            FResult.Curve.push_back(BreakPoint(bucket * FBucketMs, FBreakNoRateMs));
        // The break is placed at the start of the new bucket and never follows another break,
        // since the previous point must have a rate or there must be time without rate.
        FBreakPending = false;
        FBreakNoRateMs = 0;
        FBucket = bucket;
        FBucketSum = 0;
        FBucketTime = 0;
        FBucketLow = FBucketHigh = rate;
        // Room for the open bucket and a break after it, which the result adds.
        if (FResult.Curve.size() > MaxCurvePoints - 2)
            Compact();
    }
    FBucketSum += double(rate) * double(toMs - fromMs);
    FBucketTime += toMs - fromMs;
    FBucketLow = std::min(FBucketLow, rate);
    FBucketHigh = std::max(FBucketHigh, rate);
}

void TZoneTimer::Compact() {
    // Twice as wide buckets: neighbours merge, each mean weighted by the time behind it and
    // the range widened to both, and a bucket keeps at most one break after its point, so
    // every round halves the curve.
    std::vector<TCurvePoint>& c = FResult.Curve;
    const std::int64_t oldMs = FBucketMs;
    // Rounds repeat until the curve is at most half the cap. A leading break with no time without
    // rate is dropped.
    while (c.size() > MaxCurvePoints / 2) {
        FBucketMs *= 2;
        std::size_t out = 0;
        std::size_t lastRate = SIZE_MAX;
        for (std::size_t i = 0; i < c.size(); ++i) {
            const TCurvePoint p = c[i];
            if (p.HeartRate == NoHeartRate) {
                if (out > 0 && c[out - 1].HeartRate == NoHeartRate)
                    c[out - 1].WeightMs += p.WeightMs; // one break, its time without rate summed
                else if (out > 0 || p.WeightMs > 0)
                    c[out++] = BreakPoint(p.TimeMs / FBucketMs * FBucketMs, p.WeightMs);
                continue;
            }
            const std::int64_t bucket = p.TimeMs / FBucketMs;
            // Rate points in the same wider bucket merge into the last one kept, even across a
            // break written between them. Example: 140 over 6000 ms and 150 over 4000 ms give (140
            // * 6000 + 150 * 4000) / 10000 = 144.
            if (lastRate != SIZE_MAX && c[lastRate].TimeMs / FBucketMs == bucket) {
                TCurvePoint& q = c[lastRate];
                const std::int64_t weight = q.WeightMs + p.WeightMs;
                if (weight > 0)
                    q.HeartRate =
                        static_cast<int>(std::lround((double(q.HeartRate) * double(q.WeightMs) +
                                                      double(p.HeartRate) * double(p.WeightMs)) /
                                                     double(weight)));
                q.WeightMs = weight;
                q.Low = std::min(q.Low, p.Low);
                q.High = std::max(q.High, p.High);
                continue;
            }
            lastRate = out;
            TCurvePoint moved = p;
            moved.TimeMs = bucket * FBucketMs;
            c[out++] = moved;
        }
        c.resize(out);
    }
    // The open bucket continues in the new width.
    FBucket = FBucket * oldMs / FBucketMs;
}

TZoneTime TZoneTimer::Result() const {
    // The timer's own state stays untouched, so Result can be called more than once and recording
    // can continue; the open bucket and a trailing break go only into the copy.
    TZoneTime r = FResult;
    if (FBucketTime > 0) {
        TCurvePoint p{FBucket * FBucketMs, static_cast<int>(std::lround(FBucketSum / FBucketTime))};
        p.Low = FBucketLow;
        p.High = FBucketHigh;
        p.WeightMs = FBucketTime;
        r.Curve.push_back(p);
    }
    // Time without heart rate at the end still shows where it is.
    if (FBreakPending && FBreakNoRateMs > 0)
        r.Curve.push_back(BreakPoint(FCursor - FResult.StartMs, FBreakNoRateMs));
    r.AverageHeartRate = FRateTimeMs > 0 ? FRateMs / double(FRateTimeMs) : 0;
    r.ShareTenths = ShareTenths(r.BandMs);
    r.Held = {FHeld.Max(), FHeld.MaxAtMs(), FHeld.Rest(), FHeld.RestAtMs()};
    for (std::size_t i = 0; i < r.Legs.size(); ++i) {
        TLegTime& leg = r.Legs[i];
        // A leg's average is taken over its moving time with a valid rate, matching the sum
        // gathered in Advance.
        const std::int64_t withRate = leg.MovingMs - leg.BandMs[BandNoHeartRate];
        leg.AverageHeartRate = withRate > 0 ? FLegRateMs[i] / double(withRate) : 0;
    }
    return r;
}

TZoneTime ZoneTimeOfFile(const std::string& path, const zones::TZoneBounds& zones,
                         const std::string& name, TFormat* format, TReadProgress* progress) {
    TZoneTimer timer(zones);
    const TFormat read = ReadSessionFile(path, timer, name, progress);
    if (format)
        *format = read;
    const std::string& shown = name.empty() ? path : name;
    TZoneTime r = timer.Result();
    // No samples and no heart rate throw different types, so callers can tell the two apart;
    // MaxHeartRate rises only with valid rates while the timer runs.
    if (r.Samples == 0)
        throw ESessionError(FileMessage(shown, "enthält keine Messpunkte"));
    if (r.MaxHeartRate == NoHeartRate)
        throw ENoHeartRate(FileMessage(shown, "enthält keine Herzfrequenz"));
    return r;
}

void TZoneTimeSum::Add(const TZoneTime& p) {
    for (std::size_t b = 0; b < BandCount; ++b)
        FSum.BandMs[b] += p.BandMs[b];
    for (std::size_t r = 0; r < FSum.RateMs.size(); ++r)
        FSum.RateMs[r] += p.RateMs[r];
    FSum.MovingMs += p.MovingMs;
    FSum.PausedMs += p.PausedMs;
    FSum.Samples += p.Samples;
    FSum.SkippedSamples += p.SkippedSamples;
    FSum.MaxHeartRate = std::max(FSum.MaxHeartRate, p.MaxHeartRate);
    const std::int64_t withRate = p.MovingMs - p.BandMs[BandNoHeartRate];
    // Averages are combined weighted by each part's time with rate, so a long session counts more
    // than a short one.
    FRateMs += p.AverageHeartRate * double(withRate);
    FRateTime += withRate;
    const bool first = FCount == 0;
    FSum.StartMs = first ? p.StartMs : std::min(FSum.StartMs, p.StartMs);
    // Sport stays the shared sport while all parts agree and becomes -1 once two differ.
    FSum.Sport = first || FSum.Sport == p.Sport ? p.Sport : -1;
    ++FCount;
}

TZoneTime TZoneTimeSum::Result() const {
    TZoneTime sum = FSum;
    sum.AverageHeartRate = FRateTime > 0 ? FRateMs / double(FRateTime) : 0;
    sum.ShareTenths = ShareTenths(sum.BandMs);
    return sum;
}

TZoneTime SumZoneTimes(const std::vector<TZoneTime>& parts) {
    TZoneTimeSum sum;
    for (const TZoneTime& p : parts)
        sum.Add(p);
    return sum.Result();
}

// Bands are rebuilt from the per-rate histogram, so new zones need no second reading of the file;
// time without rate is kept, and the curve is not changed.
TZoneTime WithZones(const TZoneTime& time, const zones::TZoneBounds& zones) {
    TZoneTime r = time;
    for (std::size_t b = 0; b < BandCount; ++b)
        if (b != BandNoHeartRate)
            r.BandMs[b] = 0;
    for (int rate = MinValidHeartRate; rate <= MaxValidHeartRate; ++rate)
        r.BandMs[BandOf(zones, rate)] += time.RateMs[static_cast<std::size_t>(rate)];
    r.ShareTenths = ShareTenths(r.BandMs);
    for (TLegTime& leg : r.Legs) {
        for (std::size_t b = 0; b < BandCount; ++b)
            if (b != BandNoHeartRate)
                leg.BandMs[b] = 0;
        for (int rate = MinValidHeartRate; rate <= MaxValidHeartRate; ++rate)
            leg.BandMs[BandOf(zones, rate)] += leg.RateMs[static_cast<std::size_t>(rate)];
    }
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

std::uint32_t BandColourBgr(TBand band) {
    switch (band) {
    case BandZone1:
        // The three zone colours come from the zones' table, in zone order.
        return zones::ZoneTable()[0].Colour;
    case BandZone2:
        return zones::ZoneTable()[1].Colour;
    case BandZone3:
        return zones::ZoneTable()[2].Colour;
    // On a grey printer each band stays at least 25 grey values from the bands beside it
    // (in the table's order: below, zone 1, gap, zone 2, gap, zone 3, above, no heart rate),
    // whether the grey is weighed as Qt does (11:16:5) or as PDF readers do (0.3, 0.59,
    // 0.11): below 241/242, zone 1 127/150, gaps 185, zone 2 215/227, zone 3 87/77,
    // above 42/38, no heart rate 210. The gaps lie between both their zones, and no heart
    // rate is plain grey apart from the gaps, as the season chart shows the two unhatched.
    case BandBelow:
        return 0x00FFF5E6; // pale blue: easier than asked
    case BandAbove:
        return 0x00140A64; // dark red: harder than asked
    case BandNoHeartRate:
        return 0x00D2D2D2;
    default:
        return 0x00B9B9B9; // the gaps between zones
    }
}

bool BandShown(TBand band, const zones::TZoneBounds& z, const TZoneTime& t) {
    // A gap band is shown when the zones leave room between them, or when time landed there
    // anyway.
    if (band == BandGap12 || band == BandGap23)
        return HasGap(z, band == BandGap12 ? 0 : 1) || t.BandMs[band] > 0;
    return true;
}

std::string TruncationText(const TZoneTime& t) {
    // A negative value means the file was not cut.
    if (t.TruncatedAfterMs < 0)
        return {};
    return "Datei nach " + DurationText(t.TruncatedAfterMs) +
           " abgeschnitten – ausgewertet bis dort";
}

std::string DurationText(std::int64_t ms) {
    // Rounds to the nearest second and shows negative durations as zero; 3725600 ms gives 3726 s
    // and "1:02:06". Hours are not padded or capped.
    const std::int64_t s = (std::max<std::int64_t>(ms, 0) + 500) / 1000;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    return buffer;
}

std::string ShareText(int tenths) {
    // Tenths of a per cent with a decimal comma, as ShareTenths gives them: 334 becomes "33,4".
    return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10);
}

} // namespace sessions
