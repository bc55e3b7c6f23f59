// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Recorded training sessions: what a reader hands on, whatever the file's format. Readers
// stream: every sample goes to the sink as soon as it is read, so memory does not grow with
// the recording's length.

#include "platform/Errors.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace sessions {

// A file that cannot be read as a session. The message is one German sentence naming the
// file and what is wrong with it, ending in its full stop.
class ESessionError : public platform::EAppError {
public:
    explicit ESessionError(const std::string& message)
        : platform::EAppError(QString::fromStdString(message)) {}
};

// Reading was stopped because the user asked for it; nothing is wrong with the file.
class ESessionCancelled : public ESessionError {
public:
    using ESessionError::ESessionError;
};

// One file's reading as another thread sees it: the bytes read so far, and where to look
// for a request to stop, which the reader answers with ESessionCancelled at its next read.
struct TReadProgress {
    std::atomic<std::uint64_t> Bytes{0};
    const std::atomic<bool>* Cancel = nullptr;
};

// No heart rate in a sample.
constexpr int NoHeartRate = -1;

// One recorded point. Times are milliseconds since 1970-01-01 UTC.
struct TSample {
    std::int64_t TimeMs = 0;
    int HeartRate = NoHeartRate; // beats per minute as recorded; NoHeartRate when absent
    double DistanceM = std::numeric_limits<double>::quiet_NaN(); // NaN when absent
    double SpeedMps = std::numeric_limits<double>::quiet_NaN();  // NaN when absent
};

// Sports as FIT numbers them; TCX and GPX names are mapped onto them.
constexpr int SportGeneric = 0;
constexpr int SportRunning = 1;
constexpr int SportCycling = 2;
constexpr int SportMultisport = 18;
// The sport's German name ("Laufen", "Radfahren", ...; "Sportart N" for a number the FIT
// profile does not know).
std::string SportName(int sport);
// The German name of a sport's refinement ("Bahn", "Freiwasser", ...); empty for none or
// "generic", "Unterart N" for a number the profile does not know.
std::string SubSportName(int subSport);
// The sport and, where the file names one, its refinement: "Schwimmen (Schwimmbad)".
std::string SportLabel(int sport, int subSport);

// One part of a recording of several sports (a triathlon: swim, transitions, bike, run), as
// the file lists it. Times are milliseconds since 1970-01-01 UTC.
struct TLeg {
    int Sport = -1;
    int SubSport = -1;
    std::int64_t StartMs = 0;
};

// A lap as a FIT file closes it: its span and, from a watch that followed a workout, the
// workout step it belongs to. Times are milliseconds since 1970-01-01 UTC.
struct TLap {
    std::int64_t StartMs = 0;
    std::int64_t EndMs = 0;
    std::int64_t TimerMs = -1; // the lap's timer time; -1 when the file gives none
    int StepIndex = -1;        // the workout step (0 first); -1 when the file names none
};

// A workout step as a FIT file carries it, its values raw as the profile defines them
// (a custom heart-rate target is beats per minute plus 100, or a per cent of the maximum).
struct TFitStep {
    int Index = -1;                  // message index; -1 when absent
    int DurationType = -1;           // 0 time, 6 repeat until steps complete, ...
    std::int64_t DurationValue = -1; // ms for time; the step to go back to for a repeat
    int TargetType = -1;             // 1 heart rate, 2 open, ...
    std::int64_t TargetValue = -1;   // a zone number, or a repeat's count
    std::int64_t TargetLow = -1, TargetHigh = -1;
    int Intensity = -1;
};

// Where a reader puts what it reads, in file order.
class TSessionSink {
public:
    virtual ~TSessionSink() = default;
    virtual void Sample(const TSample& sample) = 0;
    // The recording's timer was started (running) or stopped at timeMs.
    virtual void Timer(std::int64_t timeMs, bool running) = 0;
    virtual void Sport(int sport) = 0;
    // The sport's refinement, where the file names one.
    virtual void SubSport(int) {}
    // The parts of a recording of several sports, in time order, before its first sample.
    virtual void Legs(const std::vector<TLeg>&) {}
    // A FIT file's laps and the workout it followed (or, in a workout file, describes), in
    // file order, before its first sample.
    virtual void Laps(const std::vector<TLap>&) {}
    virtual void WorkoutSteps(const std::vector<TFitStep>&) {}
    // The file breaks off here; everything handed on before is whole.
    virtual void Truncated() {}
};

enum class TFormat { Fit, Tcx, Gpx };
// "FIT", "TCX", "GPX".
const char* FormatName(TFormat format);

// The most a gzip-packed file may unpack to; more is taken for a decompression bomb.
constexpr std::uint64_t MaxUnpackedBytes = std::uint64_t{1} << 30;
// Beyond this many unpacked bytes, a packing ratio above MaxPackingRatio is a bomb too:
// recordings pack to a tenth or so, never to a two-hundredth.
constexpr std::uint64_t RatioCheckFrom = std::uint64_t{16} << 20;
constexpr std::uint64_t MaxPackingRatio = 200;

// Reads the session file at path (UTF-8 or local bytes), recognising FIT, TCX and GPX from
// the content and unpacking gzip on the way. Returns the format; throws ESessionError, whose
// message names the file by name (the path when name is empty).
// With progress, the bytes read are counted there and a cancel request is answered.
TFormat ReadSessionFile(const std::string& path, TSessionSink& sink, const std::string& name = {},
                        TReadProgress* progress = nullptr);

// The same for bytes in memory; name is what messages call the file.
TFormat ReadSessionBytes(std::string_view bytes, const std::string& name, TSessionSink& sink);

} // namespace sessions
