// SPDX-License-Identifier: GPL-3.0-or-later
#include "sessions/HeldRates.h"

#include "sessions/ZoneTime.h"

#include <cmath>
#include <cstdlib>

namespace sessions {

namespace {
// A spike is waited for this many samples at most (a file with samples milliseconds apart).
constexpr std::size_t MaxSpikeSamples = 4096;
} // namespace

void THeldRates::Sample(std::int64_t t, int rate, double speed) {
    // A dropout is no reading: the rate before it holds on as across any gap.
    if (rate < MinValidHeartRate || rate > MaxValidHeartRate)
        return;
    const TPoint p{t, rate, !(speed >= RestSpeedMps)};
    if (!FSpike.empty()) {
        if (std::abs(rate - FLast.Rate) <= SpikeJumpBpm) {
            // Back where it jumped off: the spike was the strap's, not the heart's.
            FRejected += std::int64_t(FSpike.size());
            FSpike.clear();
            Accept(p);
            return;
        }
        if (t - FSpike.front().TimeMs <= SpikeReturnMs && FSpike.size() < MaxSpikeSamples) {
            FSpike.push_back(p);
            return;
        }
        // It stayed: a real change of rate.
        const std::vector<TPoint> waited = std::move(FSpike);
        FSpike.clear();
        for (const TPoint& w : waited)
            Accept(w);
        Sample(t, rate, speed);
        return;
    }
    if (FHasLast) {
        const std::int64_t dt = std::max<std::int64_t>(t - FLast.TimeMs, 1000);
        if (std::int64_t(std::abs(rate - FLast.Rate)) * 1000 > std::int64_t(SpikeJumpBpm) * dt) {
            FSpike.push_back(p);
            return;
        }
    }
    Accept(p);
}

void THeldRates::Break() {
    FUp.clear();
    FDown.clear();
    FHolding = false;
}

void THeldRates::Accept(const TPoint& p) {
    if (FHolding) {
        if (p.TimeMs - FLast.TimeMs > MaxHoldMs)
            Break();
        else
            Measure(p.TimeMs);
    }
    FHasLast = true;
    FLast = p;
    FHolding = true;
    // Every rate since From was at least Rate (FUp) or at most Rate (FDown).
    std::int64_t from = p.TimeMs;
    while (!FUp.empty() && FUp.back().Rate > p.Rate) {
        from = FUp.back().FromMs;
        FUp.pop_back();
    }
    if (FUp.empty() || FUp.back().Rate < p.Rate)
        FUp.push_back({p.Rate, from});
    if (!p.Resting) {
        FDown.clear();
        return;
    }
    from = p.TimeMs;
    while (!FDown.empty() && FDown.back().Rate < p.Rate) {
        from = FDown.back().FromMs;
        FDown.pop_back();
    }
    if (FDown.empty() || FDown.back().Rate > p.Rate)
        FDown.push_back({p.Rate, from});
}

void THeldRates::Measure(std::int64_t now) {
    // The highest level first: the first that has held long enough is the best until now.
    for (auto it = FUp.rbegin(); it != FUp.rend() && it->Rate > FMax; ++it)
        if (now - it->FromMs >= HeldMaxMs) {
            FMax = it->Rate;
            FMaxAt = it->FromMs;
            break;
        }
    if (!FLast.Resting)
        return;
    for (auto it = FDown.rbegin();
         it != FDown.rend() && it->Rate <= RestHighestBpm && (FRest < 0 || it->Rate < FRest); ++it)
        if (now - it->FromMs >= RestMs) {
            FRest = it->Rate;
            FRestAt = it->FromMs;
            break;
        }
}

} // namespace sessions
