// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Recorded training sessions: what a reader hands on, whatever the file's format. Readers
// stream: every sample goes to the sink as soon as it is read, so memory does not grow with
// the recording's length.

#include "platform/Errors.h"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace sessions {

// A file that cannot be read as a session. The message is one German sentence naming the
// file and what is wrong with it, ending in its full stop.
class ESessionError : public platform::EAppError {
public:
    explicit ESessionError(const std::string& message)
        : platform::EAppError(QString::fromStdString(message)) {}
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
// The sport's German name ("Laufen", "Radfahren", ...; "Sportart N" for others).
std::string SportName(int sport);

// Where a reader puts what it reads, in file order.
class TSessionSink {
public:
    virtual ~TSessionSink() = default;
    virtual void Sample(const TSample& sample) = 0;
    // The recording's timer was started (running) or stopped at timeMs.
    virtual void Timer(std::int64_t timeMs, bool running) = 0;
    virtual void Sport(int sport) = 0;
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
TFormat ReadSessionFile(const std::string& path, TSessionSink& sink, const std::string& name = {});

// The same for bytes in memory; name is what messages call the file.
TFormat ReadSessionBytes(std::string_view bytes, const std::string& name, TSessionSink& sink);

} // namespace sessions
