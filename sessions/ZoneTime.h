// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Time in zone: how long a session's heart rate stayed in each band around the three zones.
//
// Each sample's heart rate holds from its time until the next sample or a timer stop,
// whichever comes first. A span longer than MaxHoldMs, and the time from a timer stop to the
// next start, is a pause and counts to no band. A sample whose time is not after the
// previous sample's is skipped and counted. A heart rate outside 20-250 (or none) is no
// heart rate: the time it holds is moving time in the band "ohne Herzfrequenz".

#include "sessions/HeldRates.h"
#include "sessions/Session.h"
#include "zones/Zones.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sessions {

enum TBand : int {
    BandBelow, // below zone 1
    BandZone1,
    BandGap12, // between zones 1 and 2
    BandZone2,
    BandGap23, // between zones 2 and 3
    BandZone3,
    BandAbove, // above zone 3
    BandNoHeartRate,
    BandCount
};

constexpr std::int64_t MaxHoldMs = 30000;
constexpr int MinValidHeartRate = 20;
constexpr int MaxValidHeartRate = 250;
// The reduced curve holds at most this many points (pause marks included).
constexpr std::size_t MaxCurvePoints = 4096;

// The band of a heart rate: a rate in a zone counts to it, on a bound two zones share to the
// higher one; a rate outside 20-250 goes to BandNoHeartRate.
TBand BandOf(const zones::TZoneBounds& zones, int heartRate);
// Whether the zones leave whole beat rates between them, so that a gap band can hold time
// (gap 0: between zones 1 and 2, gap 1: between 2 and 3).
bool HasGap(const zones::TZoneBounds& zones, int gap);
// The band's German name, e.g. "unter Zone 1", "Zone 2", "ohne Herzfrequenz".
std::string BandLabel(TBand band);

// Shares of the parts in tenths of a per cent, adding up to exactly 1000 by the
// largest-remainder rule (ties to the earlier part); all 0 when the parts add up to 0.
std::array<int, BandCount> ShareTenths(const std::array<std::int64_t, BandCount>& parts);

// A point of the reduced heart-rate curve, time from the session's first sample: the
// time-weighted mean of its bucket and the lowest and highest rate in it, so that a spike
// or a drop shorter than a bucket still shows. A point with HeartRate NoHeartRate marks a
// break (a pause, or time without heart rate); its WeightMs is the time without heart rate
// in that break, so that a chart can show the two apart.
struct TCurvePoint {
    std::int64_t TimeMs = 0;
    int HeartRate = NoHeartRate;
    int Low = HeartRate;
    int High = HeartRate;
    std::int64_t WeightMs = 0; // the time the mean is taken over
};

// One part of a recording of several sports, counted on its own.
struct TLegTime {
    int Sport = -1;
    int SubSport = -1;
    std::int64_t StartMs = 0; // ms since 1970
    std::array<std::int64_t, BandCount> BandMs{};
    std::int64_t MovingMs = 0;
    int MaxHeartRate = NoHeartRate;
    double AverageHeartRate = 0;
    std::array<std::int64_t, sessions::MaxValidHeartRate + 1> RateMs{}; // as in TZoneTime
};

// A lap of the recording as counted: the lap as the file gives it, and the moving time its
// heart rate held at each whole rate, so that any range can be judged later.
struct TLapTime {
    TLap Lap;
    int RateFrom = 0;                 // the rate RateMs[0] is for
    std::vector<std::int64_t> RateMs; // from RateFrom up, only as wide as the lap needs
    std::int64_t NoRateMs = 0;        // moving time without heart rate
    void Add(int rate, std::int64_t ms);
    std::int64_t MsAt(int rate) const;
};

// The highest rate a session held for HeldMaxMs and the lowest it held at rest for RestMs,
// after rejecting a strap's spikes and dropouts (see HeldRates.h).
struct THeldFigures {
    int Max = NoHeartRate;
    std::int64_t MaxAtMs = 0; // when the hold began, ms since 1970
    int Rest = NoHeartRate;
    std::int64_t RestAtMs = 0;
};

struct TZoneTime {
    std::array<std::int64_t, BandCount> BandMs{};
    std::array<int, BandCount> ShareTenths{}; // of MovingMs, "ohne Herzfrequenz" included
    std::int64_t MovingMs = 0;
    std::int64_t PausedMs = 0;
    std::int64_t StartMs = 0;       // time of the first sample, ms since 1970
    double AverageHeartRate = 0;    // weighted by the time each rate held; 0 without one
    int MaxHeartRate = NoHeartRate; // of the samples that hold time
    std::int64_t Samples = 0;
    std::int64_t SkippedSamples = 0; // not after the previous sample
    int Sport = -1;                  // FIT number; -1 when the file names none
    int SubSport = -1;               // FIT number; -1 when the file names none
    std::vector<TCurvePoint> Curve;  // at most MaxCurvePoints
    // The legs of a recording of several sports, in time order; empty for one sport.
    std::vector<TLegTime> Legs;
    // Where a file cut short breaks off: the time from the first to the last whole sample;
    // -1 for a whole file.
    std::int64_t TruncatedAfterMs = -1;
    // Moving time per whole heart rate (index: beats per minute, MinValidHeartRate to
    // MaxValidHeartRate), so that the bands can be counted for other zones without the file.
    std::array<std::int64_t, sessions::MaxValidHeartRate + 1> RateMs{};
    // The laps of a FIT recording and the workout steps it carries, as the file gives them.
    std::vector<TLapTime> Laps;
    std::vector<TFitStep> WorkoutSteps;
    THeldFigures Held;
};

// The warning for a file cut short: "Datei nach 3:58:12 abgeschnitten – ausgewertet bis
// dort"; empty for a whole file.
std::string TruncationText(const TZoneTime& time);

// The same session counted against other zones: bands and shares from RateMs; the time
// without heart rate, the curve and everything else stay.
TZoneTime WithZones(const TZoneTime& time, const zones::TZoneBounds& zones);

// The label a band is shown with: the band's name, and a zone's range.
std::string BandLine(TBand band, const zones::TZoneBounds& zones);
// The colour a band is drawn in, as $00BBGGRR: a zone's own colour, greys and blues for the
// rest.
std::uint32_t BandColourBgr(TBand band);
// Whether a band is shown: always, but the gaps between zones only where the zones leave
// one or it holds time.
bool BandShown(TBand band, const zones::TZoneBounds& zones, const TZoneTime& time);

// Follows a session sample by sample; memory stays flat in the session's length.
class TZoneTimer : public TSessionSink {
public:
    explicit TZoneTimer(const zones::TZoneBounds& zones);

    void Sample(const TSample& sample) override;
    void Timer(std::int64_t timeMs, bool running) override;
    void Sport(int sport) override;
    void SubSport(int subSport) override;
    void Legs(const std::vector<TLeg>& legs) override;
    void Laps(const std::vector<TLap>& laps) override;
    void WorkoutSteps(const std::vector<TFitStep>& steps) override;
    void Truncated() override;

    // The result so far (the last sample holds no time: nothing follows it).
    TZoneTime Result() const;

private:
    void Advance(std::int64_t timeMs);
    void AddCurve(std::int64_t fromMs, std::int64_t toMs, int heartRate);
    void CloseBucket();
    static TCurvePoint BreakPoint(std::int64_t timeMs, std::int64_t noRateMs);
    void Compact();
    TLegTime* LegAt(std::int64_t timeMs);
    void AddLaps(std::int64_t fromMs, std::int64_t toMs, int heartRate);

    zones::TZoneBounds FZones;
    TZoneTime FResult;
    bool FStarted = false;
    bool FRunning = true;
    bool FHolding = false; // a sample holds from FCursor on
    int FHeldRate = NoHeartRate;
    std::int64_t FCursor = 0; // time accounted for so far
    std::int64_t FLastSample = 0;
    double FRateMs = 0; // sum of heart rate times ms, for the average
    std::int64_t FRateTimeMs = 0;
    // Curve: points are buckets of FBucketMs; the open bucket sums rate times ms.
    std::int64_t FBucketMs = 1000;
    std::int64_t FBucket = -1;
    double FBucketSum = 0;
    std::int64_t FBucketTime = 0;
    int FBucketLow = 0, FBucketHigh = 0;
    bool FBreakPending = false;
    std::int64_t FBreakNoRateMs = 0; // the time without heart rate in the pending break
    std::size_t FLeg = 0;            // the leg the time now counts to
    std::vector<double> FLegRateMs;  // per leg, for its average
    std::size_t FLap = 0;            // laps before this one are over
    THeldRates FHeld;
};

// A session file that was read whole but holds no heart rate at all.
class ENoHeartRate : public ESessionError {
public:
    using ESessionError::ESessionError;
};

// Reads and follows a session file. Throws ESessionError for a file that cannot be read,
// has no samples ("enthält keine Messpunkte"), and ENoHeartRate for one without any heart
// rate ("enthält keine Herzfrequenz").
// Messages name the file by name (the path when name is empty). Format is set to the
// file's format when given.
TZoneTime ZoneTimeOfFile(const std::string& path, const zones::TZoneBounds& zones,
                         const std::string& name = {}, TFormat* format = nullptr,
                         TReadProgress* progress = nullptr);

// Several sessions summed: times, samples, average and maximum; shares recomputed; no curve.
TZoneTime SumZoneTimes(const std::vector<TZoneTime>& parts);

// A running sum of sessions, as SumZoneTimes gives it, in constant memory.
class TZoneTimeSum {
public:
    void Add(const TZoneTime& part);
    std::size_t Count() const { return FCount; }
    TZoneTime Result() const;

private:
    TZoneTime FSum;
    double FRateMs = 0;
    std::int64_t FRateTime = 0;
    std::size_t FCount = 0;
};

// A duration as h:mm:ss, rounded to the second ("0:00:00", "12:03:09").
std::string DurationText(std::int64_t ms);
// A share in tenths of a per cent as "12,3" (German decimal comma).
std::string ShareText(int tenths);

} // namespace sessions
