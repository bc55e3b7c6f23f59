// SPDX-License-Identifier: GPL-3.0-or-later
#include "diary/HeldSearch.h"

#include "diary/Diary.h"
#include "sessions/Session.h"

#include <QDateTime>
#include <QFile>

namespace diary {

namespace {

// Takes the find when nothing is kept yet, when rate beats the kept one in the direction asked, or
// when it ties and came earlier. For example, a kept maximum of 185 at 10:00 gives way to 185 at
// 09:00. Rates of NoHeartRate never count.
void Keep(THeldFind& best, int rate, std::int64_t atMs, const QByteArray& file,
          std::optional<int> offset, bool higher) {
    if (rate == sessions::NoHeartRate)
        return;
    const bool better = !best.Found() || (higher ? rate > best.Rate : rate < best.Rate) ||
                        (rate == best.Rate && atMs < best.AtMs);
    if (better)
        best = {rate, atMs, file, offset};
}

} // namespace

QDate THeldFind::Day() const {
    // Adding the offset to the UTC time and reading the result as UTC gives the recording's own
    // date. For example, 23:30 UTC with offset 3600 falls on the next day.
    if (UtcOffsetSeconds)
        return QDateTime::fromMSecsSinceEpoch(AtMs + qint64(*UtcOffsetSeconds) * 1000, Qt::UTC)
            .date();
    return QDateTime::fromMSecsSinceEpoch(AtMs).date();
}

void THeldSearch::Add(const sessions::THeldFigures& held, const QByteArray& fileName,
                      std::optional<int> offset) {
    // The maximum keeps the highest rate, and the resting rate keeps the lowest.
    Keep(FMax, held.Max, held.MaxAtMs, fileName, offset, true);
    Keep(FRest, held.Rest, held.RestAtMs, fileName, offset, false);
}

THeldSearchResult SearchHeldRates(TDiary& diary, qint64 athleteId,
                                  const std::function<void(int, int)>& progress,
                                  const std::atomic<bool>* cancel) {
    THeldSearchResult result;
    // The zones play no part in the held figures: any will do.
    const zones::TZoneBounds zones{};
    const std::vector<TStoredSession> stored = diary.Sessions(athleteId);
    int done = 0;
    // Cancel is checked before each session. A file that fails to read adds its message to
    // Problems and the search goes on.
    for (const TStoredSession& s : stored) {
        if (cancel && *cancel) {
            result.Cancelled = true;
            break;
        }
        const QByteArray bytes = diary.Original(s.Id);
        sessions::TZoneTimer timer(zones);
        try {
            sessions::ReadSessionBytes(
                std::string_view(bytes.constData(), std::size_t(bytes.size())),
                s.FileName.toStdString(), timer);
            result.Found.Add(timer.Result().Held, s.FileName, s.UtcOffsetSeconds);
        } catch (const sessions::ESessionError& e) {
            result.Problems.push_back(e.Message());
        }
        if (progress)
            progress(++done, int(stored.size()));
    }
    return result;
}

} // namespace diary
