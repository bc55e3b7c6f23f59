// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/WorkerPool.h"

#include "cli/Commands.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace cli {

int CoreCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
}

namespace {

// The head of what a worker sends about one task, followed by the message's bytes.
struct TOutcomeHead {
    std::uint32_t Task;
    std::uint32_t MessageSize;
};

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Runs body in the child process that writes to out. Never returns: the child must not go on
// with what its parent was doing.
[[noreturn]] void RunWorker(const TWorkerBody& body, std::size_t worker, std::size_t workers,
                            int out) {
    int status = 1;
    try {
        status = body(worker, workers, [out](std::size_t task, const std::string& message) {
            std::string record(sizeof(TOutcomeHead), '\0');
            const TOutcomeHead head{static_cast<std::uint32_t>(task),
                                    static_cast<std::uint32_t>(message.size())};
            std::memcpy(record.data(), &head, sizeof head);
            record += message;
            return WriteAll(out, record.data(), record.size());
        });
    } catch (...) {
        // The body says itself what went wrong; an exception must not unwind into the
        // parent's code that this process shares.
    }
    ::close(out);
    std::_Exit(status);
}

struct TWorker {
    pid_t Pid = -1;
    int In = -1;
    std::string Received;
};

// Reads what the worker has sent and hands over each outcome that arrived whole. False when
// the worker has closed its end.
bool ReadOutcomes(TWorker& w, const TOutcomeReceived& received) {
    char buffer[4096];
    const ssize_t n = ::read(w.In, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
        return true;
    if (n <= 0)
        return false;
    w.Received.append(buffer, static_cast<std::size_t>(n));
    while (w.Received.size() >= sizeof(TOutcomeHead)) {
        TOutcomeHead head;
        std::memcpy(&head, w.Received.data(), sizeof head);
        if (w.Received.size() < sizeof head + head.MessageSize)
            break;
        received(head.Task, w.Received.substr(sizeof head, head.MessageSize));
        w.Received.erase(0, sizeof head + head.MessageSize);
    }
    return true;
}

} // namespace

TWorkerPoolEnd RunWorkerPool(std::size_t workerCount, const TWorkerBody& body,
                             const TOutcomeReceived& received, const std::function<void()>& ready,
                             const std::atomic<int>& interrupted) {
    std::vector<TWorker> workers;
    // Nothing buffered may be copied into the children, which could write it once more.
    std::fflush(nullptr);
    for (std::size_t w = 0; w < workerCount && !interrupted; ++w) {
        int fds[2];
        if (::pipe(fds) != 0) {
            Complain(std::string("kein weiterer Arbeitsprozess möglich: ") + std::strerror(errno));
            break;
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            for (const TWorker& other : workers)
                ::close(other.In);
            RunWorker(body, w, workerCount, fds[1]);
        }
        ::close(fds[1]);
        if (pid < 0) {
            ::close(fds[0]);
            Complain(std::string("kein weiterer Arbeitsprozess möglich: ") + std::strerror(errno));
            break;
        }
        workers.push_back({pid, fds[0], {}});
    }
    TWorkerPoolEnd end;
    end.Started = workers.size();
    ready();

    bool forwarded = false;
    for (std::size_t open = workers.size(); open > 0;) {
        if (interrupted && !forwarded) {
            // A signal from the terminal reaches the workers too; one sent to us alone is
            // passed on, so that each finishes its task and stops.
            for (const TWorker& w : workers)
                ::kill(w.Pid, interrupted.load());
            forwarded = true;
        }
        std::vector<pollfd> polls;
        for (const TWorker& w : workers)
            if (w.In >= 0)
                polls.push_back({w.In, POLLIN, 0});
        if (::poll(polls.data(), polls.size(), -1) < 0)
            continue; // interrupted: looked at above
        for (TWorker& w : workers) {
            if (w.In < 0)
                continue;
            const auto it = std::find_if(polls.begin(), polls.end(),
                                         [&](const pollfd& p) { return p.fd == w.In; });
            if (it == polls.end() || !(it->revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            if (!ReadOutcomes(w, received)) {
                ::close(w.In);
                w.In = -1;
                --open;
            }
        }
        ready();
    }
    for (const TWorker& w : workers) {
        int status = 0;
        while (::waitpid(w.Pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            end.Clean = false;
    }
    return end;
}

} // namespace cli
