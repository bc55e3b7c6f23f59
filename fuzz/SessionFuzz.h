// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every session fuzzer checks: reading never crashes, hangs or grows without bound,
// failures are ESessionError with a message naming the file, and the time in zone of
// whatever was read adds up.

#include "sessions/ZoneTime.h"

#include <cstdlib>
#include <string>

namespace fuzzsessions {

inline void ReadAndCheck(const std::string& bytes, const std::string& name) {
    sessions::TZoneTimer timer(zones::ComputeZones(185, 3, 0, 0));
    try {
        sessions::ReadSessionBytes(bytes, name, timer);
    } catch (const sessions::ESessionError& e) {
        if (!e.Message().startsWith(QString::fromStdString("Datei \"" + name + "\" ")) ||
            !e.Message().endsWith(u'.'))
            std::abort();
    }
    const sessions::TZoneTime r = timer.Result();
    std::int64_t sum = 0;
    int shares = 0;
    for (std::size_t b = 0; b < sessions::BandCount; ++b) {
        sum += r.BandMs[b];
        shares += r.ShareTenths[b];
    }
    if (sum != r.MovingMs || (r.MovingMs > 0 && shares != 1000) ||
        r.Curve.size() > sessions::MaxCurvePoints)
        std::abort();
}

} // namespace fuzzsessions
