// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Side-by-side timing: the best of several runs, so a busy shared machine disturbs less.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench {

// Runs this process, and the children it starts from now on, on the first core only: a
// figure then depends neither on the other core's load nor on hand-offs to Qt's worker
// threads. Says so when it cannot. Returns the cores it ran on before, for RunOnCores.
inline cpu_set_t PinToOneCore() {
    cpu_set_t before;
    CPU_ZERO(&before);
    sched_getaffinity(0, sizeof before, &before);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0)
        std::perror("sched_setaffinity");
    return before;
}

// Runs this process on the given cores again.
inline void RunOnCores(const cpu_set_t& cores) {
    if (sched_setaffinity(0, sizeof cores, &cores) != 0)
        std::perror("sched_setaffinity");
}

template <class F> double BestSeconds(int runs, F&& f) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
    return best;
}

// The machine's load when the figures were taken, as /proc/loadavg gives it: figures from a
// busy machine are read with it in mind.
inline void PrintLoad() {
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        double one = 0, five = 0, fifteen = 0;
        if (std::fscanf(f, "%lf %lf %lf", &one, &five, &fifteen) == 3)
            std::printf("load average: %.2f %.2f %.2f (1, 5, 15 min)\n", one, five, fifteen);
        std::fclose(f);
    }
}

// The median of the values (the mean of the middle two for an even count).
inline double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline void Report(const char* what, double seconds, const char* floorName, double floorSeconds) {
    std::printf("%-44s %10.3f ms   floor (%s) %10.3f ms   ratio %.2f\n", what, seconds * 1e3,
                floorName, floorSeconds * 1e3, floorSeconds > 0 ? seconds / floorSeconds : 0.0);
}

// Runs program with "--csv table" and the extra arguments, its output thrown away; returns
// the seconds it took and sets the child's peak memory in KiB. Says so when it fails.
inline double RunCsv(const char* program, const std::string& table, long& maxRssKiB,
                     std::vector<const char*> extra = {}) {
    std::vector<const char*> args{program, "--csv", table.c_str()};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr))
            _exit(126);
        execv(program, const_cast<char* const*>(args.data()));
        _exit(127);
    }
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    maxRssKiB = ru.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "%s ended with status %d\n", program, status);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Runs argv[0] with its arguments as a whole process, output thrown away; returns the
// seconds it took and sets its peak memory in KiB (shared libraries' pages included, as
// for any process measured so). Says so when it fails; ok, when given, tells whether it
// ended with status 0.
inline double RunProcess(const std::vector<std::string>& argv, long& maxRssKiB,
                         bool* ok = nullptr) {
    std::vector<const char*> args;
    for (const std::string& a : argv)
        args.push_back(a.c_str());
    args.push_back(nullptr);
    std::fflush(stdout);
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr))
            _exit(126);
        execvp(args[0], const_cast<char* const*>(args.data()));
        _exit(127);
    }
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    maxRssKiB = ru.ru_maxrss;
    const bool succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!succeeded)
        std::fprintf(stderr, "%s ended with status %d\n", args[0], status);
    if (ok)
        *ok = succeeded;
    return seconds;
}

} // namespace bench
