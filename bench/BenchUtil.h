// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Side-by-side timing: the best of several runs, so a busy shared machine disturbs less.

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace bench {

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

inline void Report(const char* what, double seconds, const char* floorName, double floorSeconds) {
    std::printf("%-44s %10.3f ms   floor (%s) %10.3f ms   ratio %.2f\n", what, seconds * 1e3,
                floorName, floorSeconds * 1e3, floorSeconds > 0 ? seconds / floorSeconds : 0.0);
}

} // namespace bench
