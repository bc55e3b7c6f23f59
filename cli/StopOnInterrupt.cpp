// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/StopOnInterrupt.h"

namespace cli {

std::atomic<int> GInterrupted{0};

namespace {
extern "C" void OnInterrupt(int signal) {
    GInterrupted = signal;
}
} // namespace

TStopOnInterrupt::TStopOnInterrupt() {
    GInterrupted = 0;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    // No restart: a read of the table from a pipe returns at once, and the run stops.
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(KSignals); ++i)
        sigaction(KSignals[i], &action, &FOld[i]);
}

TStopOnInterrupt::~TStopOnInterrupt() {
    for (std::size_t i = 0; i < std::size(KSignals); ++i)
        sigaction(KSignals[i], &FOld[i], nullptr);
}

} // namespace cli
