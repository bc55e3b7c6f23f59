// SPDX-License-Identifier: GPL-3.0-or-later
// ComputeZones over its whole input domain: HFmax -99...999, levels 0...6, both genders,
// against a floor that does the same loop with a plain double product and no rounding.

#include "bench/BenchUtil.h"
#include "zones/Zones.h"

#include <cstdint>

int main() {
    volatile std::int64_t sink = 0;
    const auto domain = [&] {
        std::int64_t sum = 0;
        for (int hf = -99; hf <= 999; ++hf)
            for (int level = 0; level <= 6; ++level)
                for (int g = 0; g <= 1; ++g) {
                    const auto z = zones::ComputeZones(hf, level, g, 0);
                    sum += z.Zone1Low + z.Zone3High;
                }
        sink = sink + sum;
    };
    const auto floor = [&] {
        double sum = 0;
        for (int hf = -99; hf <= 999; ++hf)
            for (int level = 0; level <= 6; ++level)
                for (int g = 0; g <= 1; ++g)
                    sum += hf * 0.7 * (1 + level / 100.0) * (g ? 1.1 : 1.0);
        sink = sink + static_cast<std::int64_t>(sum);
    };
    const double ours = bench::BestSeconds(200, domain);
    const double base = bench::BestSeconds(200, floor);
    std::printf("whole domain: %d inputs\n", 1099 * 7 * 2);
    bench::Report("ComputeZones, whole domain", ours, "double product, no rounding", base);
    return 0;
}
