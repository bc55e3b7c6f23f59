// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Work shared out to forked worker processes, each telling its parent through a pipe how each
// of its tasks ended. Processes rather than threads: each worker makes its own application
// object and draws on its own main thread, as Qt's widgets demand.

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

namespace cli {

// The processor cores this process may run on.
int CoreCount();

// Tells the parent how one task ended: an empty message when it was done, the reason when
// not. False when the parent can no longer be told.
using TSendOutcome = std::function<bool(std::size_t task, const std::string& message)>;
// The work of worker number worker of workers, run in the child process; what it returns is
// the process's exit status.
using TWorkerBody =
    std::function<int(std::size_t worker, std::size_t workers, const TSendOutcome& send)>;
// Told in the parent of each outcome a worker sent, in the order they arrive.
using TOutcomeReceived = std::function<void(std::size_t task, const std::string& message)>;

struct TWorkerPoolEnd {
    std::size_t Started = 0; // the workers that could be started
    bool Clean = true;       // every started worker ended with status 0
};

// Starts up to workers processes running body and waits for all of them. received is told of
// each outcome, and ready after the workers have started and after each read of what they
// sent, so that the caller can report what has become complete. A signal set in interrupted
// is passed on to the workers once, so that each can finish what it does and stop.
TWorkerPoolEnd RunWorkerPool(std::size_t workers, const TWorkerBody& body,
                             const TOutcomeReceived& received, const std::function<void()>& ready,
                             const std::atomic<int>& interrupted);

} // namespace cli
