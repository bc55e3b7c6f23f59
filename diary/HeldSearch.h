// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The athlete's own maximum and resting rate across many recordings: each recording's held
// figures (see sessions/HeldRates.h), the highest maximum and the lowest resting rate kept
// with the file and moment they came from.

#include "sessions/ZoneTime.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace diary {

class TDiary;

struct THeldFind {
    int Rate = sessions::NoHeartRate;
    std::int64_t AtMs = 0;               // when the hold began, ms since 1970
    QByteArray FileName;                 // as found, byte for byte
    std::optional<int> UtcOffsetSeconds; // the recording's local offset, where it says so
    bool Found() const { return Rate != sessions::NoHeartRate; }
    // The day of the moment: in the recording's own offset where it gives one, otherwise
    // on this computer's clock (as a stored session's day is counted).
    QDate Day() const;
};

class THeldSearch {
public:
    // The higher maximum and the lower resting rate win; of equal ones the earlier.
    void Add(const sessions::THeldFigures& held, const QByteArray& fileName,
             std::optional<int> utcOffsetSeconds = std::nullopt);
    const THeldFind& Max() const { return FMax; }
    const THeldFind& Rest() const { return FRest; }

private:
    THeldFind FMax, FRest;
};

struct THeldSearchResult {
    THeldSearch Found;
    std::vector<QString> Problems; // originals that could not be read again, with the reason
    bool Cancelled = false;
};

// Reads every stored original of the athlete again. progress is told (done, total) after each
// session; a set cancel stops after the current one.
THeldSearchResult SearchHeldRates(TDiary& diary, qint64 athleteId,
                                  const std::function<void(int, int)>& progress = {},
                                  const std::atomic<bool>* cancel = nullptr);

} // namespace diary
