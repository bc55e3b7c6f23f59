// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The athlete's own figures from the recordings: the highest heart rate held for a few
// seconds, and the lowest held for a minute at rest.
//
// A rate holds from its sample until the next one, at most MaxHoldMs (a longer gap breaks
// the hold, as does a timer stop). Two kinds of samples are dropped as if they were not
// there, so the rate before them holds on across them: a strap's dropout (a rate outside
// 20-250, such as 0 or 255), and a spike: a jump of more than SpikeJumpBpm per second from
// the last kept sample (samples less than a second apart counted as a second apart) that
// comes back within SpikeReturnMs to no more than SpikeJumpBpm from where it jumped off. A
// jump that stays is taken as real. A minute counts as rest when its rates stay at most
// RestHighestBpm and no sample in it moves at RestSpeedMps or faster.

#include <cstdint>
#include <vector>

namespace sessions {

constexpr std::int64_t HeldMaxMs = 5000;
constexpr std::int64_t RestMs = 60000;
constexpr int SpikeJumpBpm = 25;
constexpr std::int64_t SpikeReturnMs = 30000;
constexpr int RestHighestBpm = 100;
constexpr double RestSpeedMps = 0.5;

class THeldRates {
public:
    // One sample in time order; rate as recorded (0 or 255 for a dropout), speed NaN when
    // not recorded.
    void Sample(std::int64_t timeMs, int rate, double speedMps);
    // Nothing holds across this point (a timer stop).
    void Break();

    // The highest rate held HeldMaxMs, and when that hold began; rate -1 when none.
    int Max() const { return FMax; }
    std::int64_t MaxAtMs() const { return FMaxAt; }
    // The lowest rate held RestMs at rest, and when that hold began; rate -1 when none.
    int Rest() const { return FRest; }
    std::int64_t RestAtMs() const { return FRestAt; }
    // The samples dropped as spikes.
    std::int64_t Rejected() const { return FRejected; }

private:
    struct TPoint {
        std::int64_t TimeMs;
        int Rate;
        bool Resting;
    };
    struct TLevel {
        int Rate;
        std::int64_t FromMs;
    };
    void Accept(const TPoint& p);
    void Measure(std::int64_t nowMs);

    // The last accepted sample, and a suspected spike waiting for its return.
    bool FHasLast = false;
    TPoint FLast{};
    std::vector<TPoint> FSpike;
    // Increasing rates, each with the time since which every rate was at least it (for the
    // maximum); and decreasing for the rest, since which every rate was at most it.
    std::vector<TLevel> FUp, FDown;
    bool FHolding = false;
    int FMax = -1, FRest = -1;
    std::int64_t FMaxAt = 0, FRestAt = 0;
    std::int64_t FRejected = 0;
};

} // namespace sessions
