// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Long runs of many files (a squad's pages or workouts) stop between two files when
// interrupted, instead of ending in the middle of one.

#include <atomic>
#include <csignal>
#include <iterator>

namespace cli {

// The signal that asked the run to stop, or 0.
extern std::atomic<int> GInterrupted;

// While it lives, an interrupt, a hang-up or a termination request only sets GInterrupted:
// the run finishes the file it is writing (each is put in place only when complete), puts
// the written ones in place and stops, so that no half-made or temporary file is left.
class TStopOnInterrupt {
public:
    TStopOnInterrupt();
    ~TStopOnInterrupt();
    TStopOnInterrupt(const TStopOnInterrupt&) = delete;
    TStopOnInterrupt& operator=(const TStopOnInterrupt&) = delete;

private:
    static constexpr int KSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    struct sigaction FOld[std::size(KSignals)]{};
};

} // namespace cli
