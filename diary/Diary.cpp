// SPDX-License-Identifier: GPL-3.0-or-later
#include "diary/Diary.h"

#include "sessions/Input.h"

#include <QDateTime>
#include <QDir>
#include <QSqlError>
#include <QStandardPaths>

#include <algorithm>
#include <openssl/evp.h>

namespace diary {

using sessions::TZoneTime;

namespace {

// The text stored in the sessions' format column is the format's name as the sessions module gives
// it; FormatFromKey turns it back into the format.
const char* FormatKey(sessions::TFormat f) {
    return sessions::FormatName(f);
}

// Recognises only the two names it tests; every other text, an empty or unknown one included, is
// read as FIT.
sessions::TFormat FormatFromKey(const QString& key) {
    if (key == QLatin1String("TCX"))
        return sessions::TFormat::Tcx;
    if (key == QLatin1String("GPX"))
        return sessions::TFormat::Gpx;
    return sessions::TFormat::Fit;
}

// The SHA-256 of an original, which says whether the diary has it already. OpenSSL's, which
// uses the processor's SHA instructions: Qt's own took a third of an import's time.
QByteArray Sha256(const QByteArray& bytes) {
    // EVP_MAX_MD_SIZE is room enough for any digest OpenSSL makes; only the first size bytes are
    // filled and kept.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // Both a failing call and a digest that is not 32 bytes long (SHA-256's size) throw, so no
    // short or partial checksum is ever compared with or written to the sessions' sha256 column.
    if (EVP_Digest(bytes.constData(), std::size_t(bytes.size()), digest, &size, EVP_sha256(),
                   nullptr) != 1 ||
        size != 32)
        throw EDiaryError(QStringLiteral("Die Prüfsumme eines Trainings lässt sich nicht "
                                         "berechnen (OpenSSL)."));
    return QByteArray(reinterpret_cast<const char*>(digest), qsizetype(size));
}

// Counts nothing itself: the histogram holds every band for any zones.
const zones::TZoneBounds& AnyZones() {
    // A function-local static: built on the first call only, and C++ guarantees that concurrent
    // first calls still build it once; every later Prepare shares it.
    static const zones::TZoneBounds z = zones::ComputeZones(
        zones::HFmaxDefault, zones::LevelDefault, zones::GenderMale, zones::SportRunning);
    return z;
}

} // namespace

// With an offset stored, the start is moved by it and read as a UTC date, so the day is the one on
// the athlete's clock: a start at 23:30 UTC with an offset of 3600 s falls on 00:30 of the next
// day. Without one, the local time zone of this machine decides the day.
QDate TStoredSession::Day() const {
    // This tests whether an offset is present, not its value: an offset of 0 still takes the UTC
    // branch.
    if (UtcOffsetSeconds)
        return QDateTime::fromMSecsSinceEpoch(Time.StartMs + qint64(*UtcOffsetSeconds) * 1000,
                                              Qt::UTC)
            .date();
    return QDateTime::fromMSecsSinceEpoch(Time.StartMs).date();
}

// Picks the last setting whose From is on or before day, which holds only because the list is
// ascending by From, as Settings returns it. A day before every setting falls back to the earliest
// one; an empty list gives a default-constructed setting. With settings from day 10 and day 40,
// day 25 gets day 10's, day 50 gets day 40's and day 3 gets day 10's.
TDiarySetting SettingOn(const std::vector<TDiarySetting>& settings, const QDate& day) {
    if (settings.empty())
        return {};
    const TDiarySetting* found = &settings.front();
    for (const TDiarySetting& s : settings)
        if (s.From <= day)
            found = &s;
    return *found;
}

QString TDiary::DefaultLocation() {
    // The program's data folder as the desktop program and the companion both name it,
    // whatever title the window has.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/vazazadizuzevevadurez/tagebuch.sqlite");
}

// Opening, upgrading and every failure are TDatabase's; when its constructor throws EDiaryError,
// no TDiary exists. The connection is held by unique_ptr, so a TDiary can be moved at most, never
// copied.
TDiary::TDiary(const QString& location, TUpgrade upgrade)
    : FDb(std::make_unique<TDatabase>(location, upgrade)) {}

// Defined here, where TDatabase is a complete type, as unique_ptr's deleter needs.
TDiary::~TDiary() = default;

namespace {
// Reads columns by position, in the order AthleteColumns lists them; changing one means changing
// the other. A NULL birth year or sport leaves that field at its default.
TDiaryAthlete AthleteFrom(const QSqlQuery& q) {
    TDiaryAthlete a;
    a.Id = q.value(0).toLongLong();
    a.Squad = q.value(1).toString();
    a.Name = q.value(2).toString();
    a.Gender = q.value(3).toInt();
    if (!q.value(4).isNull())
        a.BirthYear = q.value(4).toInt();
    if (!q.value(5).isNull())
        a.Sport = q.value(5).toInt();
    return a;
}
const char* const AthleteColumns =
    "SELECT id, squad, name, gender, birth_year, sport FROM athletes";
} // namespace

// Ordered by name, then squad, so athletes of the same name from several squads appear side by
// side.
std::vector<TDiaryAthlete> TDiary::Athletes() {
    QSqlQuery q = FDb->Run(QLatin1String(AthleteColumns) + QStringLiteral(" ORDER BY name, squad"));
    std::vector<TDiaryAthlete> out;
    while (q.next())
        out.push_back(AthleteFrom(q));
    return out;
}

// No row gives an empty result; a second row throws at once, naming the first two squads in squad
// order, since a name alone then cannot choose an athlete.
std::optional<TDiaryAthlete> TDiary::FindAthlete(const QString& name) {
    QSqlQuery q =
        FDb->Run(QLatin1String(AthleteColumns) + QStringLiteral(" WHERE name = :n ORDER BY squad"),
                 {{":n", name}});
    std::optional<TDiaryAthlete> found;
    while (q.next()) {
        if (found)
            throw EDiaryError(QStringLiteral("Den Sportler „%1“ gibt es in mehreren Kadern (%2, "
                                             "%3).")
                                  .arg(name, found->Squad, q.value(1).toString()));
        found = AthleteFrom(q);
    }
    return found;
}

// The lookup and the insert run in one write transaction (advisory key 0 on a server), so two
// imports naming the same new athlete cannot both create it. Any throw, including FindAthlete's
// for a name found in several squads, rolls back.
TDiaryAthlete TDiary::EnsureAthlete(const QString& name, std::optional<int> gender,
                                    const std::optional<QString>& squadGiven) {
    // A name of nothing but white space is refused before the diary is locked.
    if (name.trimmed().isEmpty())
        throw EDiaryError(QStringLiteral("Ein Sportler braucht einen Namen."));
    FDb->BeginWrite(0);
    try {
        std::optional<TDiaryAthlete> a = FindAthlete(name);
        if (!a) {
            QString squad = QStringLiteral(""); // not null: the column wants a text
            if (squadGiven) {
                squad = *squadGiven;
            } else if (FDb->Engine() == TEngine::Postgres) {
                // On a server a new athlete goes into the one squad the login was granted.
                QSqlQuery q = FDb->Run(QStringLiteral(
                    "SELECT squad FROM squad_members WHERE login = current_user ORDER BY squad"));
                QStringList squads;
                while (q.next())
                    squads << q.value(0).toString();
                // Several squads for this login need --squad; exactly one is taken; none leaves
                // the squad an empty text.
                if (squads.size() > 1)
                    throw EDiaryError(QStringLiteral("Diese Anmeldung betreut mehrere Kader (%1); "
                                                     "bitte den Kader mit --squad "
                                                     "nennen.")
                                          .arg(squads.join(QStringLiteral(", "))));
                if (squads.size() == 1)
                    squad = squads.front();
            }
            // RETURNING is affordable here, once per athlete, unlike the per-session insert in
            // Store.
            QSqlQuery q = FDb->Run(
                QStringLiteral("INSERT INTO athletes (squad, name, gender) VALUES (:s, :n, :g) "
                               "RETURNING id"),
                {{":s", squad}, {":n", name}, {":g", gender.value_or(zones::GenderMale)}});
            // Fail never returns, so an insert that gave no row ends in its exception and then the
            // rollback below.
            if (!q.next())
                FDb->Fail(QStringLiteral("Anlegen eines Sportlers"), q.lastError());
            // Only the fields the insert wrote are filled; birth year and sport stay at their
            // defaults, as the new row leaves them NULL.
            a = TDiaryAthlete{};
            a->Id = q.value(0).toLongLong();
            a->Name = name;
            a->Squad = squad;
            a->Gender = gender.value_or(zones::GenderMale);
        } else if (gender && *gender != a->Gender) {
            FDb->Run(QStringLiteral("UPDATE athletes SET gender = :g WHERE id = :id"),
                     {{":g", *gender}, {":id", a->Id}});
            a->Gender = *gender;
        }
        FDb->Commit();
        return *a;
    } catch (...) {
        FDb->Rollback();
        throw;
    }
}

// Replaces the setting for one day: delete and insert run in one transaction keyed by the athlete,
// so the same day never holds two rows.
void TDiary::SetSetting(qint64 athleteId, const TDiarySetting& s) {
    if (!s.From.isValid())
        throw EDiaryError(QStringLiteral("Eine Einstellung braucht den Tag, ab dem sie gilt."));
    FDb->BeginWrite(athleteId);
    try {
        // ISO text (year-month-day) sorts in day order, which the ORDER BY valid_from in Settings
        // and thus SettingOn rely on.
        const QString day = s.From.toString(Qt::ISODate);
        FDb->Run(QStringLiteral("DELETE FROM settings WHERE athlete_id = :a AND valid_from = :d"),
                 {{":a", athleteId}, {":d", day}});
        FDb->Run(QStringLiteral("INSERT INTO settings (athlete_id, valid_from, hfmax, level, "
                                "resting_hr) VALUES (:a, :d, :h, :l, :r)"),
                 {{":a", athleteId},
                  {":d", day},
                  {":h", s.HFmax},
                  {":l", s.Level},
                  {":r", s.RestingHeartRate ? QVariant(*s.RestingHeartRate)
                                            : QVariant(QMetaType::fromType<int>())}});
        FDb->Commit();
    } catch (...) {
        FDb->Rollback();
        throw;
    }
}

// Where the new setting would become the athlete's earliest while older sessions exist, the values
// the athlete had until now are first written for the first session's day; otherwise SettingOn's
// fallback would give those older sessions the new values. Example: sessions from day 5, one
// setting from day 50, a new one from day 20: day 50's values are stored from day 5, then the new
// one from day 20. With no settings at all, defaults are stored from day 5.
void TDiary::SetSettingFrom(qint64 athleteId, const TDiarySetting& s) {
    const std::vector<TDiarySetting> settings = Settings(athleteId);
    if (s.From.isValid() && (settings.empty() || settings.front().From > s.From)) {
        QDate first = s.From;
        // Reads every session of the athlete only to find the earliest day.
        for (const TStoredSession& stored : Sessions(athleteId))
            first = std::min(first, stored.Day());
        if (first < s.From) {
            // first lies before every stored setting here, so this is the earliest one, or
            // defaults when there is none.
            TDiarySetting earlier = SettingOn(settings, first);
            earlier.From = first;
            SetSetting(athleteId, earlier);
        }
    }
    SetSetting(athleteId, s);
}

// Ascending by valid_from, the order SettingOn needs.
std::vector<TDiarySetting> TDiary::Settings(qint64 athleteId) {
    QSqlQuery q = FDb->Run(QStringLiteral("SELECT valid_from, hfmax, level, resting_hr FROM "
                                          "settings WHERE athlete_id = :a ORDER BY valid_from"),
                           {{":a", athleteId}});
    std::vector<TDiarySetting> out;
    while (q.next()) {
        TDiarySetting s;
        // A text that is no ISO date gives an invalid QDate rather than an error.
        s.From = QDate::fromString(q.value(0).toString(), Qt::ISODate);
        s.HFmax = q.value(1).toInt();
        s.Level = q.value(2).toInt();
        if (!q.value(3).isNull())
            s.RestingHeartRate = q.value(3).toInt();
        out.push_back(s);
    }
    return out;
}

namespace {

// A row of Qt's, read as the server's rows are.
struct TQtRow {
    // A reference: a TQtRow must not outlive its query, and is made only as a temporary for one
    // ReadStored call.
    const QSqlQuery& Query;
    bool IsNull(int c) const { return Query.isNull(c); }
    qint64 Int64(int c) const { return Query.value(c).toLongLong(); }
    QByteArray Bytes(int c) const { return Query.value(c).toByteArray(); }
    // Qt has no view of the engine's bytes, so here a view is a copy.
    QByteArray View(int c) const { return Bytes(c); }
    QString Text(int c) const { return Query.value(c).toString(); }
};

// One row of the sessions query below: the columns up to the histogram for a count, the
// rest for a list, the curve where asked for.
template <class TRow>
void ReadStored(const TRow& r, const QString* athlete, TSessionParts parts, TStoredSession& s) {
    s.Id = r.Int64(0);
    s.AthleteId = r.Int64(1);
    if (parts != TSessionParts::Counted)
        s.Athlete = athlete ? *athlete : r.Text(2);
    TZoneTime& t = s.Time;
    t.StartMs = r.Int64(3);
    if (!r.IsNull(4))
        s.UtcOffsetSeconds = int(r.Int64(4));
    t.Sport = int(r.Int64(5));
    t.MovingMs = r.Int64(6);
    t.PausedMs = r.Int64(7);
    t.BandMs[sessions::BandNoHeartRate] = r.Int64(8);
    t.MaxHeartRate = int(r.Int64(9));
    t.Samples = r.Int64(10);
    t.SkippedSamples = r.Int64(11);
    // A view is valid only until the next row, so decoding must finish before the caller moves on.
    DecodeHistogram(r.View(12), t);
    // A counted session stops here, so file, format, device, legs, curve and average heart rate
    // stay at their defaults.
    if (parts == TSessionParts::Counted)
        return;
    s.FileName = r.Bytes(13);
    s.Format = FormatFromKey(r.Text(14));
    s.Device = r.Text(15);
    t.SubSport = int(r.Int64(16));
    t.Legs = DecodeLegs(r.View(17));
    t.TruncatedAfterMs = r.Int64(18);
    if (parts == TSessionParts::WithCurve)
        t.Curve = DecodeCurve(r.View(20), int(r.Int64(19)));
    // Not a column: computed from the decoded times per rate.
    t.AverageHeartRate = MeanRate(t.RateMs);
}

} // namespace

std::vector<TStoredSession> TDiary::Sessions(std::optional<qint64> athleteId,
                                             std::optional<qint64> fromMs,
                                             std::optional<qint64> toMs, bool withCurve) {
    return ReadSessions(athleteId, fromMs, toMs,
                        withCurve ? TSessionParts::WithCurve : TSessionParts::Listed);
}

// One athlete, all sessions up to toMs, with only the columns a count needs and no name lookup.
std::vector<TStoredSession> TDiary::CountedSessions(qint64 athleteId, std::optional<qint64> toMs) {
    return ReadSessions(athleteId, std::nullopt, toMs, TSessionParts::Counted);
}

// The filters and their bound values are built side by side; "WHERE 1 = 1" lets each filter be
// appended with AND. Rows read through the engine's own library are tried first; where that
// connection cannot be had, Qt's kept prepared statements read the same query.
std::vector<TStoredSession> TDiary::ReadSessions(std::optional<qint64> athleteId,
                                                 std::optional<qint64> fromMs,
                                                 std::optional<qint64> toMs, TSessionParts parts) {
    const bool withCurve = parts == TSessionParts::WithCurve;
    QString where;
    std::vector<std::pair<QString, qint64>> binds;
    if (athleteId) {
        where += QStringLiteral(" AND s.athlete_id = :a");
        binds.emplace_back(QStringLiteral(":a"), *athleteId);
    }
    if (fromMs) {
        where += QStringLiteral(" AND s.start_ms >= :f");
        binds.emplace_back(QStringLiteral(":f"), *fromMs);
    }
    if (toMs) {
        where += QStringLiteral(" AND s.start_ms < :t");
        binds.emplace_back(QStringLiteral(":t"), *toMs);
    }
    // Forward-only keeps Qt from caching every row for moving backwards.
    const auto bind = [&](QSqlQuery& q) {
        for (const auto& [name, value] : binds)
            q.bindValue(name, value);
        q.setForwardOnly(true);
        FDb->Exec(q);
    };
    std::vector<TStoredSession> out;
    // One athlete's name is looked up once, not joined to every session.
    QString name;
    // An athlete's list gets the name here; a count needs none.
    if (athleteId && parts != TSessionParts::Counted) {
        QSqlQuery& athlete =
            FDb->Prepared(QStringLiteral("SELECT name FROM athletes WHERE id = :a"));
        athlete.bindValue(QStringLiteral(":a"), *athleteId);
        FDb->Exec(athlete);
        const bool found = athlete.next();
        if (found)
            name = athlete.value(0).toString();
        // finish frees the kept statement's result so it can run again and holds no open read.
        athlete.finish();
        if (!found)
            return out; // no such athlete, or not one this login may see
    }
    // %1 puts a NULL where no join is made, so column positions, and with them ReadStored's
    // numbers, never change. %2 adds a list's columns, and the curve only when asked; %3 joins
    // athletes only when every athlete is read. Ordering by id after start_ms gives sessions with
    // the same start a fixed order.
    const QString sql =
        QStringLiteral(
            "SELECT s.id, s.athlete_id, %1, s.start_ms, s.utc_offset_s, s.sport, s.moving_ms, "
            "s.paused_ms, s.no_hr_ms, s.max_hr, s.samples, s.skipped_samples, s.histogram%2 "
            "FROM sessions s%3 WHERE 1 = 1")
            .arg(athleteId ? QStringLiteral("NULL") : QStringLiteral("a.name"),
                 parts == TSessionParts::Counted
                     ? QString()
                     : QStringLiteral(", s.file_name, s.format, s.device, s.sub_sport, s.legs, "
                                      "s.truncated_after_ms, s.curve_format") +
                           (withCurve ? QStringLiteral(", s.curve") : QString()),
                 athleteId ? QString()
                           : QStringLiteral(" JOIN athletes a ON a.id = s.athlete_id")) +
        where + QStringLiteral(" ORDER BY s.start_ms, s.id");
    const QString* athlete = athleteId ? &name : nullptr;
    // An empty optional means the engine's connection cannot be had; the Qt way below then serves.
    if (std::optional<TRows> rows = FDb->Rows(sql, binds)) {
        // A session holds a few kilobytes of arrays: counted first (from the index alone),
        // a year of them is made in place rather than copied as the list grows.
        qint64 count = rows->Count();
        // Only a server knows its row count beforehand; for a file, one athlete's sessions are
        // counted by a second query, while for all athletes the list simply grows.
        if (count < 0 && athleteId) {
            std::optional<TRows> n = FDb->Rows(
                QStringLiteral("SELECT count(*) FROM sessions s WHERE 1 = 1") + where, binds);
            // A count query that gives nothing reserves nothing rather than failing.
            count = n && n->Next() ? n->Int64(0) : 0;
        }
        // The max with 0 keeps an unknown count of -1 from becoming a huge size_t.
        out.reserve(std::size_t(std::max<qint64>(0, count)));
        while (rows->Next())
            ReadStored(*rows, athlete, parts, out.emplace_back());
        return out;
    }
    // The same count on Qt's way, through its own kept statement, finished before the main query
    // runs.
    if (athleteId) {
        QSqlQuery& count =
            FDb->Prepared(QStringLiteral("SELECT count(*) FROM sessions s WHERE 1 = 1") + where);
        bind(count);
        if (count.next())
            out.reserve(std::size_t(std::max<qint64>(0, count.value(0).toLongLong())));
        count.finish();
    }
    QSqlQuery& q = FDb->Prepared(sql);
    bind(q);
    while (q.next())
        ReadStored(TQtRow{q}, athlete, parts, out.emplace_back());
    q.finish();
    return out;
}

// The zones are always computed for running, whatever the session's sport, with the setting in
// force on that day.
zones::TZoneBounds TDiary::ZonesOn(const TDiaryAthlete& athlete,
                                   const std::vector<TDiarySetting>& settings,
                                   const QDate& day) const {
    const TDiarySetting s = SettingOn(settings, day);
    return zones::ComputeZones(s.HFmax, s.Level, athlete.Gender, zones::SportRunning);
}

// The stored time is judged again with the zones of the session's own day, from its stored offset
// where one is kept.
TZoneTime TDiary::Judge(const TStoredSession& s, const TDiaryAthlete& athlete,
                        const std::vector<TDiarySetting>& settings) const {
    return sessions::WithZones(s.Time, ZonesOn(athlete, settings, s.Day()));
}

// A session id without an original, deleted or never stored, throws rather than giving empty
// bytes.
QByteArray TDiary::Original(qint64 sessionId) {
    QSqlQuery q = FDb->Run(QStringLiteral("SELECT bytes FROM originals WHERE session_id = :id"),
                           {{":id", sessionId}});
    if (!q.next())
        throw EDiaryError(
            QStringLiteral("Das Training %1 ist nicht (mehr) im Tagebuch.").arg(sessionId));
    return q.value(0).toByteArray();
}

// The lookup Store makes before its transaction and again inside it; a kept statement, finished so
// it holds no open read.
bool TDiary::HasOriginal(qint64 athleteId, const QByteArray& hash) {
    QSqlQuery& same = FDb->Prepared(
        QStringLiteral("SELECT id FROM sessions WHERE athlete_id = :a AND sha256 = :h"));
    same.bindValue(QStringLiteral(":a"), athleteId);
    same.bindValue(QStringLiteral(":h"), hash);
    FDb->Exec(same);
    const bool found = same.next();
    same.finish();
    return found;
}

std::vector<QByteArray> TDiary::OriginalChecksums(qint64 athleteId) {
    QSqlQuery q = FDb->Run(QStringLiteral("SELECT sha256 FROM sessions WHERE athlete_id = :a"),
                           {{":a", athleteId}});
    std::vector<QByteArray> hashes;
    while (q.next())
        hashes.push_back(q.value(0).toByteArray());
    return hashes;
}

QByteArray TDiary::Checksum(const QByteArray& bytes) {
    return Sha256(bytes);
}

// Reads the recording once through the session reader, with a timer on AnyZones, then encodes
// histogram, curve and legs as they are stored. Throws ESessionError when the file holds no
// samples. Nothing touches the diary, so this runs outside any transaction.
TPreparedSession TDiary::Prepare(const QByteArray& bytes, const QByteArray& fileName,
                                 const QByteArray& hash) {
    TPreparedSession s;
    // AnyZones only lets the timer run; the zones that count are applied later by Judge.
    sessions::TZoneTimer timer(AnyZones());
    const std::string name = fileName.toStdString();
    s.Format = sessions::ReadSessionBytes(
        std::string_view(bytes.constData(), std::size_t(bytes.size())), name, timer);
    s.Time = timer.Result();
    if (s.Time.Samples == 0)
        throw sessions::ESessionError(sessions::FileMessage(name, "enthält keine Messpunkte"));
    s.Bytes = bytes;
    s.FileName = fileName;
    s.Hash = hash;
    s.Histogram = EncodeHistogram(s.Time);
    s.Curve = EncodeCurve(s.Time.Curve);
    s.Legs = EncodeLegs(s.Time.Legs);
    // Kept encoded only: a file waiting to be stored holds no more than it needs.
    s.Time.Curve = {};
    s.Time.Legs = {};
    return s;
}

// The checksum is computed once and handed on to Prepare, which stores it rather than hashing
// again.
TStoreResult TDiary::Store(qint64 athleteId, const QByteArray& bytes, const QByteArray& fileName,
                           qint64* id) {
    // The same bytes again are found by their checksum alone, without reading the recording
    // or locking the diary: importing a folder a second time costs little more than reading
    // it. Whatever is stored meanwhile is looked for again inside the transaction.
    const QByteArray hash = Sha256(bytes);
    if (HasOriginal(athleteId, hash))
        return TStoreResult::Duplicate;
    // Read before the transaction: the diary is locked only for the few statements.
    return Store(athleteId, Prepare(bytes, fileName, hash), id);
}

// Returns Stored and sets *id when id is not null, or Duplicate and leaves *id alone. A server
// takes the look and the insert in one statement; otherwise the checksum and the near-start look
// run here, then two inserts.
TStoreResult TDiary::Store(qint64 athleteId, const TPreparedSession& s, qint64* id) {
    const TZoneTime& t = s.Time;
    // Inside the caller's transaction where one is open, else in one of its own.
    const bool own = !FDb->InTransaction();
    if (own)
        FDb->BeginWrite(athleteId);
    try {
        // An empty result means the server way cannot be had (an SQLite file, or Qt's driver
        // busy); -1 means the server found the same training.
        if (const std::optional<qint64> newId = StoreOnServer(athleteId, s)) {
            if (*newId < 0) {
                if (own)
                    FDb->Rollback();
                return TStoreResult::Duplicate;
            }
            // The original bytes go into the same transaction as the session, so both are
            // committed together or neither.
            FDb->ExecKeyAndBytes(
                QStringLiteral("INSERT INTO originals (session_id, bytes) VALUES (:k, :b)"), *newId,
                s.Bytes);
            if (own)
                FDb->Commit();
            if (id)
                *id = *newId;
            return TStoreResult::Stored;
        }
        // Looked for again inside the transaction: another writer may have stored the same bytes
        // since the look before it.
        bool duplicate = HasOriginal(athleteId, s.Hash);
        if (!duplicate) {
            // The same training from another format or device: same sport, start and length
            // within a few seconds.
            const qint64 length = t.MovingMs + t.PausedMs;
            QSqlQuery& near = FDb->Prepared(QStringLiteral(
                "SELECT sport, moving_ms + paused_ms FROM sessions WHERE athlete_id = :a AND "
                "start_ms >= :s1 AND start_ms <= :s2"));
            near.bindValue(QStringLiteral(":a"), athleteId);
            // With tolerance T, a stored session starting within T of this one and no more than T
            // longer or shorter counts as the same: a run read from GPX that starts 2 s later and
            // lasts 1 s longer than its FIT copy is a duplicate wherever T is at least 2 s.
            near.bindValue(QStringLiteral(":s1"), t.StartMs - DuplicateToleranceMs);
            near.bindValue(QStringLiteral(":s2"), t.StartMs + DuplicateToleranceMs);
            FDb->Exec(near);
            while (!duplicate && near.next()) {
                const int sport = near.value(0).toInt();
                const qint64 other = near.value(1).toLongLong();
                // A negative sport on either side matches any sport.
                duplicate = (sport == t.Sport || sport < 0 || t.Sport < 0) &&
                            std::abs(other - length) <= DuplicateToleranceMs;
            }
            near.finish();
        }
        if (duplicate) {
            if (own)
                FDb->Rollback();
            return TStoreResult::Duplicate;
        }
        QSqlQuery& insert = FDb->Prepared(QStringLiteral(
            "INSERT INTO sessions (athlete_id, start_ms, utc_offset_s, sport, moving_ms, "
            "paused_ms, no_hr_ms, max_hr, samples, skipped_samples, histogram, curve, file_name, "
            "format, device, sha256, imported_ms, sub_sport, legs, truncated_after_ms, "
            "curve_format) "
            "VALUES (:a, :start, :off, :sport, :moving, :paused, :nohr, :max, :samples, :skipped, "
            ":hist, :curve, :file, :format, :device, :h, :now, :sub, :legs, :cut, :cf)"));
        insert.bindValue(QStringLiteral(":a"), athleteId);
        insert.bindValue(QStringLiteral(":start"), qint64(t.StartMs));
        insert.bindValue(QStringLiteral(":off"), QVariant(QMetaType::fromType<int>()));
        insert.bindValue(QStringLiteral(":sport"), t.Sport);
        insert.bindValue(QStringLiteral(":moving"), qint64(t.MovingMs));
        insert.bindValue(QStringLiteral(":paused"), qint64(t.PausedMs));
        insert.bindValue(QStringLiteral(":nohr"), qint64(t.BandMs[sessions::BandNoHeartRate]));
        insert.bindValue(QStringLiteral(":max"), t.MaxHeartRate);
        insert.bindValue(QStringLiteral(":samples"), qint64(t.Samples));
        insert.bindValue(QStringLiteral(":skipped"), qint64(t.SkippedSamples));
        insert.bindValue(QStringLiteral(":hist"), s.Histogram);
        insert.bindValue(QStringLiteral(":curve"), s.Curve);
        insert.bindValue(QStringLiteral(":file"), s.FileName);
        insert.bindValue(QStringLiteral(":format"), QLatin1String(FormatKey(s.Format)));
        insert.bindValue(QStringLiteral(":device"), QVariant(QMetaType::fromType<QString>()));
        insert.bindValue(QStringLiteral(":h"), s.Hash);
        insert.bindValue(QStringLiteral(":now"), QDateTime::currentMSecsSinceEpoch());
        insert.bindValue(QStringLiteral(":sub"), t.SubSport);
        insert.bindValue(QStringLiteral(":legs"), s.Legs);
        insert.bindValue(QStringLiteral(":cut"), qint64(t.TruncatedAfterMs));
        insert.bindValue(QStringLiteral(":cf"), CurveFormat);
        // The new row's number from the connection, not by RETURNING: a statement with
        // RETURNING keeps a journal of its own to undo itself, a copy of every page it
        // changes, 64 KiB each; SQLite wrote it to a temporary file for every session.
        FDb->Exec(insert);
        // lastInsertId gives an invalid QVariant when the engine reports no key; Fail then throws.
        const QVariant key = insert.lastInsertId();
        if (!key.isValid())
            FDb->Fail(QStringLiteral("Speichern eines Trainings"), insert.lastError());
        const qint64 newId = key.toLongLong();
        // Finished before the next insert, so the kept statement is free when the next session
        // comes.
        insert.finish();
        FDb->ExecKeyAndBytes(
            QStringLiteral("INSERT INTO originals (session_id, bytes) VALUES (:k, :b)"), newId,
            s.Bytes);
        if (own)
            FDb->Commit();
        if (id)
            *id = newId;
        return TStoreResult::Stored;
    } catch (...) {
        FDb->Rollback();
        throw;
    }
}

// Returns the new session's id, -1 when the same training is stored already, or nothing when Qt's
// way must serve (an SQLite diary, or no libpq connection to be had).
std::optional<qint64> TDiary::StoreOnServer(qint64 athleteId, const TPreparedSession& s) {
    if (FDb->Engine() != TEngine::Postgres)
        return std::nullopt;
    // The look for the same training and the new row in one statement and one trip to the
    // server, every value bound as it is: the same two rules as Store's own look, the
    // advisory lock of the transaction keeping another import of this athlete from slipping
    // in between.
    static const QByteArray sql =
        "INSERT INTO sessions (athlete_id, start_ms, utc_offset_s, sport, moving_ms, paused_ms, "
        "no_hr_ms, max_hr, samples, skipped_samples, histogram, curve, file_name, format, "
        "device, sha256, imported_ms, sub_sport, legs, truncated_after_ms, curve_format) "
        "SELECT $1::bigint, $2::bigint, $3::integer, $4::integer, $5::bigint, $6::bigint, "
        "$7::bigint, $8::integer, $9::bigint, $10::bigint, $11::bytea, $12::bytea, $13::bytea, "
        "$14::text, $15::text, $16::bytea, $17::bigint, $18::integer, $19::bytea, $20::bigint, "
        "$21::integer WHERE NOT EXISTS (SELECT 1 FROM sessions WHERE athlete_id = $1::bigint AND "
        "sha256 = $16::bytea) AND NOT EXISTS (SELECT 1 FROM sessions WHERE athlete_id = "
        "$1::bigint AND start_ms BETWEEN $2::bigint - $22::bigint AND $2::bigint + $22::bigint "
        "AND (sport = $4::integer OR sport < 0 OR $4::integer < 0) AND abs(moving_ms + "
        "paused_ms - $5::bigint - $6::bigint) <= $22::bigint) RETURNING id";
    const TZoneTime& t = s.Time;
    // The values are in the order $1 to $22; the offset ($3) and the device ($15) go as NULL, as
    // Qt's way binds them.
    std::optional<TRows> rows = FDb->ServerRows(sql,
                                                {athleteId,
                                                 qint64(t.StartMs),
                                                 nullptr,
                                                 qint64(t.Sport),
                                                 qint64(t.MovingMs),
                                                 qint64(t.PausedMs),
                                                 qint64(t.BandMs[sessions::BandNoHeartRate]),
                                                 qint64(t.MaxHeartRate),
                                                 qint64(t.Samples),
                                                 qint64(t.SkippedSamples),
                                                 s.Histogram,
                                                 s.Curve,
                                                 s.FileName,
                                                 QString::fromLatin1(FormatKey(s.Format)),
                                                 nullptr,
                                                 s.Hash,
                                                 QDateTime::currentMSecsSinceEpoch(),
                                                 qint64(t.SubSport),
                                                 s.Legs,
                                                 qint64(t.TruncatedAfterMs),
                                                 qint64(CurveFormat),
                                                 DuplicateToleranceMs},
                                                true);
    if (!rows)
        return std::nullopt; // Qt's way
    // A row carries the new id; no row means one of the NOT EXISTS conditions failed and nothing
    // was inserted, which is read as a duplicate.
    return rows->Next() ? rows->Int64(0) : qint64(-1);
}

} // namespace diary
