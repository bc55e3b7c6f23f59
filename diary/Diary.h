// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The training diary: athletes, their settings over time, and every session they recorded,
// kept as the time at each whole heart rate (the histogram), the reduced curve and the
// original file. Every figure (time in any zones, shares) is a sum over the histogram with
// the settings of the session's day, so a new HFmax re-judges a season without reading a
// file again.

#include "diary/Database.h"
#include "diary/SessionBlobs.h"
#include "sessions/Session.h"
#include "sessions/ZoneTime.h"
#include "zones/Zones.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace diary {

struct TDiaryAthlete {
    qint64 Id = 0;
    QString Name;
    QString Squad; // empty in one's own diary
    int Gender = zones::GenderMale;
    std::optional<int> BirthYear;
    std::optional<int> Sport;
};

// HFmax, level and resting heart rate from a day on, until the next setting's day.
struct TDiarySetting {
    QDate From;
    int HFmax = zones::HFmaxDefault;
    int Level = zones::LevelDefault;
    std::optional<int> RestingHeartRate;
};

// A stored session. Time holds what the recording gave: RateMs (the histogram), the time
// without heart rate, moving and paused time, samples, maximum heart rate and sport; its
// bands are those of Judge().
struct TStoredSession {
    qint64 Id = 0;
    qint64 AthleteId = 0;
    QString Athlete;
    std::optional<int> UtcOffsetSeconds; // the recording's local offset, where it says so
    QByteArray FileName;                 // as found, byte for byte
    sessions::TFormat Format = sessions::TFormat::Fit;
    QString Device;
    sessions::TZoneTime Time; // Curve only when asked for
    // The day the session counts to: its local day where the file gives an offset,
    // otherwise the day on this computer's clock.
    QDate Day() const;
};

enum class TStoreResult { Stored, Duplicate };

// How much of a stored session is read: what a season counts with, what a list shows, or
// that and the curve.
enum class TSessionParts { Counted, Listed, WithCurve };

// A recording read and judged, with what the diary keeps of it, before it is stored. Made
// without the database, so that one thread can read the next files while another stores.
struct TPreparedSession {
    QByteArray Bytes; // the original
    QByteArray FileName;
    QByteArray Hash; // its SHA-256
    sessions::TFormat Format = sessions::TFormat::Fit;
    sessions::TZoneTime Time; // its curve and legs only encoded, below
    QByteArray Histogram, Curve, Legs;
};

// The oldest setting applies before its day too, and an athlete without any is judged
// with the companion's defaults (HFmax 190, level 3), as a single recording is.
TDiarySetting SettingOn(const std::vector<TDiarySetting>& settings, const QDate& day);

class TDiary {
public:
    // The user's own diary: tagebuch.sqlite in the program's data folder
    // (~/.local/share/vazazadizuzevevadurez).
    static QString DefaultLocation();

    // Opens (and creates, or upgrades, as TDatabase does) the diary at location.
    explicit TDiary(const QString& location, TUpgrade upgrade = TUpgrade::Automatic);
    ~TDiary();

    TDatabase& Database() { return *FDb; }

    std::vector<TDiaryAthlete> Athletes();
    std::optional<TDiaryAthlete> FindAthlete(const QString& name);
    // The athlete of that name, made when new: in squad when given, otherwise (on a
    // server) in the one squad the login was granted. Gender is changed when given.
    TDiaryAthlete EnsureAthlete(const QString& name, std::optional<int> gender = std::nullopt,
                                const std::optional<QString>& squad = std::nullopt);
    // Records a setting from its day on; one of the same day is replaced.
    void SetSetting(qint64 athleteId, const TDiarySetting& setting);
    // As SetSetting, and the sessions before its day keep the zones they were judged with:
    // where no setting was recorded before that day (the oldest one counts before its day
    // too), the setting that judged them is recorded from the first session's day.
    void SetSettingFrom(qint64 athleteId, const TDiarySetting& setting);
    // Oldest first.
    std::vector<TDiarySetting> Settings(qint64 athleteId);

    // Sessions by start, of one athlete or all, optionally from/to a time (ms since 1970,
    // to excluded).
    std::vector<TStoredSession> Sessions(std::optional<qint64> athleteId = std::nullopt,
                                         std::optional<qint64> fromMs = std::nullopt,
                                         std::optional<qint64> toMs = std::nullopt,
                                         bool withCurve = false);
    // What a season counts with, for one athlete's sessions before toMs: id, start, the
    // recording's offset, sport, moving and paused time, the time without heart rate, the
    // highest rate, the samples and the histogram; name, file, legs, curve and average are
    // left out. A season is read in a fraction of the time of the whole list.
    std::vector<TStoredSession> CountedSessions(qint64 athleteId,
                                                std::optional<qint64> toMs = std::nullopt);
    // The stored session judged with the zones of the settings of its day, as the session
    // analysis judges its original file.
    sessions::TZoneTime Judge(const TStoredSession& s, const TDiaryAthlete& athlete,
                              const std::vector<TDiarySetting>& settings) const;
    zones::TZoneBounds ZonesOn(const TDiaryAthlete& athlete,
                               const std::vector<TDiarySetting>& settings, const QDate& day) const;

    // The original file of a session, byte for byte.
    QByteArray Original(qint64 sessionId);

    // Reads bytes as a session and stores it for the athlete in one transaction, unless it
    // is already there: the same bytes, or a session of the same sport starting and lasting
    // the same within DuplicateToleranceMs. Throws sessions::ESessionError for a file that is
    // no session, EDiaryError for the database.
    TStoreResult Store(qint64 athleteId, const QByteArray& bytes, const QByteArray& fileName,
                       qint64* id = nullptr);
    // The same in two steps: Prepare reads the recording on any thread (throws
    // sessions::ESessionError), Store stores it unless it is a duplicate, inside the
    // transaction open on Database() if there is one (which a failure rolls back).
    static QByteArray Checksum(const QByteArray& bytes);
    static TPreparedSession Prepare(const QByteArray& bytes, const QByteArray& fileName,
                                    const QByteArray& hash);
    TStoreResult Store(qint64 athleteId, const TPreparedSession& session, qint64* id = nullptr);
    // The checksums of the athlete's originals stored so far.
    std::vector<QByteArray> OriginalChecksums(qint64 athleteId);

    // A consistent copy of the whole diary into path while it is open.
    void Backup(const QString& path) { FDb->Backup(path); }
    // Everything stored so far is on the disk.
    void Sync() { FDb->Sync(); }

private:
    // Whether the athlete has a session whose original has this SHA-256.
    bool HasOriginal(qint64 athleteId, const QByteArray& hash);
    std::vector<TStoredSession> ReadSessions(std::optional<qint64> athleteId,
                                             std::optional<qint64> fromMs,
                                             std::optional<qint64> toMs, TSessionParts parts);
    // On a server: looks for the same training and stores the session's row through libpq;
    // its id, -1 for a duplicate, nothing where Qt's way has to serve.
    std::optional<qint64> StoreOnServer(qint64 athleteId, const TPreparedSession& s);

    std::unique_ptr<TDatabase> FDb;
};

constexpr qint64 DuplicateToleranceMs = 5000;

} // namespace diary
