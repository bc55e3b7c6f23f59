// SPDX-License-Identifier: GPL-3.0-or-later
// Kept whole on purpose: opening, the schema and its upgrades, transactions and the errors of
// both engines all turn on the one switch between SQLite and PostgreSQL, and split they would
// each repeat it.
#include "diary/Database.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

namespace diary {

namespace {

// "PZTB" in the SQLite header: a file of ours, not someone else's database.
constexpr int ApplicationId = 0x505A5442;

QString Quoted(const QString& s) {
    return QStringLiteral("„") + s + QStringLiteral("“");
}

QString ErrorText(const QSqlError& e) {
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.driverText().trimmed();
    // libpq's messages run over several lines; a message here is one.
    text = text.simplified();
    while (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

// Numbered steps from an empty diary to this program's schema; a step never changes once
// released, a new one is added at the end. %KEY%, %INT64% and %BYTES% become each engine's
// words.
struct TStep {
    const char* Sql;
    bool ServerOnly;
};
const std::vector<std::vector<TStep>>& Steps() {
    static const std::vector<std::vector<TStep>> steps = {
        // 1: athletes, their settings over time, sessions and their original files.
        {{"CREATE TABLE athletes (id %KEY%, squad TEXT NOT NULL DEFAULT '', name TEXT NOT NULL, "
          "gender INTEGER NOT NULL DEFAULT 0, birth_year INTEGER, sport INTEGER, "
          "UNIQUE (squad, name))",
          false},
         {"CREATE TABLE settings (athlete_id %INT64% NOT NULL REFERENCES athletes(id) ON DELETE "
          "CASCADE, valid_from TEXT NOT NULL, hfmax INTEGER NOT NULL, level INTEGER NOT NULL, "
          "resting_hr INTEGER, PRIMARY KEY (athlete_id, valid_from))",
          false},
         {"CREATE TABLE sessions (id %KEY%, athlete_id %INT64% NOT NULL REFERENCES athletes(id) "
          "ON DELETE CASCADE, start_ms %INT64% NOT NULL, utc_offset_s INTEGER, sport INTEGER NOT "
          "NULL, moving_ms %INT64% NOT NULL, paused_ms %INT64% NOT NULL, no_hr_ms %INT64% NOT "
          "NULL, max_hr INTEGER NOT NULL, samples %INT64% NOT NULL, skipped_samples %INT64% NOT "
          "NULL, histogram %BYTES% NOT NULL, curve %BYTES% NOT NULL, file_name %BYTES% NOT NULL, "
          "format TEXT NOT NULL, device TEXT, sha256 %BYTES% NOT NULL, imported_ms %INT64% NOT "
          "NULL, UNIQUE (athlete_id, sha256))",
          false},
         {"CREATE INDEX sessions_by_start ON sessions (athlete_id, start_ms)", false},
         {"CREATE TABLE originals (session_id %INT64% PRIMARY KEY REFERENCES sessions(id) ON "
          "DELETE CASCADE, bytes %BYTES% NOT NULL)",
          false}},
        // 2: squads and who may see them. On a server the rows a login sees are chosen by
        // the server itself; the owner of the tables (who ran the upgrade) sees all.
        {{"CREATE TABLE squad_members (squad TEXT NOT NULL, login TEXT NOT NULL, "
          "PRIMARY KEY (squad, login))",
          false},
         {"ALTER TABLE squad_members ENABLE ROW LEVEL SECURITY", true},
         {"CREATE POLICY own_grants ON squad_members FOR SELECT USING (login = current_user)",
          true},
         {"ALTER TABLE athletes ENABLE ROW LEVEL SECURITY", true},
         {"CREATE POLICY granted_squads ON athletes USING (squad IN (SELECT squad FROM "
          "squad_members WHERE login = current_user))",
          true},
         {"ALTER TABLE settings ENABLE ROW LEVEL SECURITY", true},
         {"CREATE POLICY visible_athletes ON settings USING (athlete_id IN (SELECT id FROM "
          "athletes))",
          true},
         {"ALTER TABLE sessions ENABLE ROW LEVEL SECURITY", true},
         {"CREATE POLICY visible_athletes ON sessions USING (athlete_id IN (SELECT id FROM "
          "athletes))",
          true},
         {"ALTER TABLE originals ENABLE ROW LEVEL SECURITY", true},
         {"CREATE POLICY visible_sessions ON originals USING (session_id IN (SELECT id FROM "
          "sessions))",
          true},
         {"GRANT SELECT, INSERT, UPDATE, DELETE ON athletes, settings, sessions, originals TO "
          "PUBLIC",
          true},
         {"GRANT SELECT ON squad_members, diary_schema TO PUBLIC", true},
         {"GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO PUBLIC", true}},
        // 3: what the session analysis learnt since: the sport's kind, the legs of a race
        // (each with its own histogram), where a file cut short breaks off, and a curve
        // whose points keep their lowest and highest rate (curve_format 2).
        {{"ALTER TABLE sessions ADD COLUMN sub_sport INTEGER NOT NULL DEFAULT -1", false},
         {"ALTER TABLE sessions ADD COLUMN legs %BYTES%", false},
         {"ALTER TABLE sessions ADD COLUMN truncated_after_ms %INT64% NOT NULL DEFAULT -1", false},
         {"ALTER TABLE sessions ADD COLUMN curve_format INTEGER NOT NULL DEFAULT 1", false}},
        // 4: on a server, everything a list of sessions shows (all but the curve) also in an
        // index by athlete and start, so that an athlete's year is read from a few
        // neighbouring pages rather than one page for each session, which a diary filled day
        // by day scatters among all athletes' sessions. An SQLite diary reads the same year
        // fast enough through its mapping, and is spared the second copy.
        {{"CREATE INDEX sessions_listed ON sessions (athlete_id, start_ms, id) INCLUDE "
          "(utc_offset_s, sport, moving_ms, paused_ms, no_hr_ms, max_hr, samples, "
          "skipped_samples, histogram, file_name, format, device, sub_sport, legs, "
          "truncated_after_ms, curve_format)",
          true}},
        // 5: on a server, originals kept as they are. A recording compresses by a sixth at
        // most, and compressing it was a fifth of the server's work in an import.
        {{"ALTER TABLE originals ALTER COLUMN bytes SET STORAGE EXTERNAL", true}},
    };
    return steps;
}

// SQLite's default: a checkpoint whenever the log has grown by this many pages.
constexpr int DefaultAutoCheckpointPages = 1000;
// In the background, every this many bytes committed.
constexpr qint64 CheckpointEveryBytes = qint64{8} << 20;
// The log is started again from its beginning once it holds about this much.
constexpr qint64 RestartLogEveryBytes = qint64{64} << 20;

QString NextConnectionName() {
    static QAtomicInteger<int> counter;
    return QStringLiteral("diary-%1").arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

TDatabase::TDatabase(const QString& location, TUpgrade upgrade)
    : FLocation(location), FConnection(NextConnectionName()) {
    static_assert(SchemaVersion == 5, "Steps() ends at the schema version");
    if (location.startsWith(QLatin1String("postgresql://")) ||
        location.startsWith(QLatin1String("postgres://"))) {
        FEngine = TEngine::Postgres;
        OpenPostgres(upgrade);
    } else {
        OpenSqlite(upgrade);
    }
}

TDatabase::~TDatabase() {
    Rollback();
    FPrepared.clear();
    FDb.close();
    FDb = QSqlDatabase();
    QSqlDatabase::removeDatabase(FConnection);
}

void TDatabase::OpenSqlite(TUpgrade upgrade) {
    const QFileInfo info(FLocation);
    const QString shown = Quoted(QDir::toNativeSeparators(FLocation));
    if (info.exists() && !info.isFile())
        throw EDiaryError(QStringLiteral("Das Trainingstagebuch %1 ist keine Datei.").arg(shown));
    if (info.exists() && info.size() > 0) {
        // Looked at read-only first: a file that is no diary of ours, or one of a newer
        // version, must come out of this byte for byte as it went in.
        const QString probeName = FConnection + QStringLiteral("-probe");
        int version = 0, application = 0;
        QString error;
        {
            QSqlDatabase probe = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), probeName);
            probe.setDatabaseName(FLocation);
            probe.setConnectOptions(
                QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=30000"));
            if (!probe.open()) {
                error = ErrorText(probe.lastError());
            } else {
                QSqlQuery q(probe);
                if (q.exec(QStringLiteral("PRAGMA application_id")) && q.next())
                    application = q.value(0).toInt();
                else
                    error = ErrorText(q.lastError());
                if (error.isEmpty() && q.exec(QStringLiteral("PRAGMA user_version")) && q.next())
                    version = q.value(0).toInt();
                else if (error.isEmpty())
                    error = ErrorText(q.lastError());
                if (error.isEmpty() && application == 0 && version == 0 &&
                    q.exec(QStringLiteral("SELECT count(*) FROM sqlite_schema")) && q.next() &&
                    q.value(0).toInt() > 0)
                    application = -1; // someone else's tables
            }
            probe.close();
        }
        QSqlDatabase::removeDatabase(probeName);
        if (!error.isEmpty())
            throw EDiaryError(QStringLiteral("Die Datei %1 ist kein lesbares Trainingstagebuch "
                                             "(%2); sie bleibt unverändert.")
                                  .arg(shown, error));
        if (application != 0 && application != ApplicationId)
            throw EDiaryError(QStringLiteral("Die Datei %1 ist eine Datenbank, aber kein "
                                             "Trainingstagebuch; sie bleibt unverändert.")
                                  .arg(shown));
        if (version > SchemaVersion)
            throw EDiaryError(
                QStringLiteral("Das Trainingstagebuch %1 stammt von einer neueren Version des "
                               "Programms (Schema %2, dieses Programm kennt bis %3); es bleibt "
                               "unverändert. Bitte das Programm aktualisieren.")
                    .arg(shown, QString::number(version), QString::number(SchemaVersion)));
        FFoundVersion = version;
    } else if (!info.absoluteDir().exists() && !QDir().mkpath(info.absolutePath())) {
        throw EDiaryError(
            QStringLiteral("Der Ordner %1 für das Trainingstagebuch kann nicht angelegt werden.")
                .arg(Quoted(QDir::toNativeSeparators(info.absolutePath()))));
    }
    FDb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConnection);
    FDb.setDatabaseName(FLocation);
    FDb.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
    if (!FDb.open())
        Fail(QStringLiteral("Öffnen"), FDb.lastError());
    // The write-ahead log lets a reader see the diary while an import writes; a commit is
    // whole after a crash, and Sync() puts it on the disk before an import reports it done.
    // A new diary gets SQLite's largest page: an original of a one-hour recording fills one
    // page and a bit instead of twenty small ones, each written to the log and copied into
    // the file by a system call of its own; an import of a season takes two thirds of the
    // time. A session's row (histogram and curve) fits one page, so lists read no overflow
    // chains. It only applies before the first table exists; an older diary keeps its pages.
    Run(QStringLiteral("PRAGMA page_size=65536"));
    Run(QStringLiteral("PRAGMA journal_mode=WAL"));
    Run(QStringLiteral("PRAGMA synchronous=NORMAL"));
    Run(QStringLiteral("PRAGMA foreign_keys=ON"));
    // A statement that SQLite may have to undo on its own (one with RETURNING, say) keeps
    // the pages it changes in a journal of its own, written to a temporary file once it
    // holds more than 64 KiB, which one of our pages always does. In memory it is a copy of
    // the page and no system call. An import's statements need none (see TDiary::Store).
    Run(QStringLiteral("PRAGMA temp_store=MEMORY"));
    // Pages are read from the mapped file rather than copied out by a system call each: a
    // year of one athlete's sessions, scattered over a large diary, reads two to four times
    // as fast. Writes still go through the write-ahead log; SQLite as Debian builds it maps
    // at most 2 GB and reads the rest as before.
    MapForReading(true);
    if (FFoundVersion < SchemaVersion && upgrade != TUpgrade::Never) {
        BeginWrite(0);
        try {
            // Another program may have upgraded it since the look above.
            QSqlQuery q = Run(QStringLiteral("PRAGMA user_version"));
            const int now = q.next() ? q.value(0).toInt() : 0;
            if (now < SchemaVersion) {
                Upgrade(now);
                Run(QStringLiteral("PRAGMA application_id=%1").arg(ApplicationId));
                Run(QStringLiteral("PRAGMA user_version=%1").arg(SchemaVersion));
            }
            Commit();
        } catch (...) {
            Rollback();
            throw;
        }
    }
}

void TDatabase::OpenPostgres(TUpgrade upgrade) {
    const QUrl url(FLocation, QUrl::StrictMode);
    const QString shown = Quoted(FLocation);
    if (!url.isValid())
        throw EDiaryError(QStringLiteral("Die Adresse %1 ist keine gültige Serveradresse "
                                         "(postgresql://BENUTZER@RECHNER:PORT/DATENBANK).")
                              .arg(shown));
    if (!url.password().isEmpty())
        throw EDiaryError(QStringLiteral("Das Passwort gehört nicht in die Serveradresse: bitte "
                                         "in ~/.pgpass oder in der Umgebungsvariablen "
                                         "PGPASSWORD angeben."));
    const QUrlQuery query(url);
    FDb = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), FConnection);
    if (!FDb.isValid())
        throw EDiaryError(QStringLiteral("Für ein Tagebuch auf dem Server fehlt der "
                                         "PostgreSQL-Treiber von Qt (Paket libqt6sql6-psql)."));
    QString host = url.host();
    if (query.hasQueryItem(QStringLiteral("host")))
        host = query.queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded);
    if (!host.isEmpty())
        FDb.setHostName(host);
    if (url.port() > 0)
        FDb.setPort(url.port());
    else if (query.hasQueryItem(QStringLiteral("port")))
        FDb.setPort(query.queryItemValue(QStringLiteral("port")).toInt());
    FDb.setDatabaseName(url.path(QUrl::FullyDecoded).mid(1));
    if (!url.userName().isEmpty())
        FDb.setUserName(url.userName(QUrl::FullyDecoded));
    // The password comes from libpq itself (~/.pgpass, PGPASSWORD); TLS as the server and
    // sslmode ask, libpq's default trying it first.
    QStringList options;
    for (const char* name : {"sslmode", "sslrootcert", "connect_timeout", "application_name"})
        if (query.hasQueryItem(QLatin1String(name)))
            options << QLatin1String(name) + u'=' +
                           query.queryItemValue(QLatin1String(name), QUrl::FullyDecoded);
    if (!query.hasQueryItem(QStringLiteral("connect_timeout")))
        options << QStringLiteral("connect_timeout=10");
    // The server's notices (a warning as it shuts down under us) would otherwise go to
    // standard error as libpq prints them; what went wrong is said in the program's words.
    options << QStringLiteral("options=--client_min_messages=error");
    FDb.setConnectOptions(options.join(u';'));
    if (!FDb.open())
        throw EDiaryError(
            QStringLiteral("Der Server des Trainingstagebuchs %1 ist nicht erreichbar: %2.")
                .arg(shown, ErrorText(FDb.lastError())));
    {
        // Curves and histograms are compressed by the server as they are stored: LZ4 where
        // the server has it, several times as fast as its default.
        QSqlQuery compression(FDb);
        compression.exec(QStringLiteral("SET default_toast_compression = lz4"));
    }
    QSqlQuery exists = Run(QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE "
                                          "table_schema = current_schema() AND table_name = "
                                          "'diary_schema'"));
    if (exists.next() && exists.value(0).toInt() > 0) {
        QSqlQuery v = Run(QStringLiteral("SELECT max(version) FROM diary_schema"));
        FFoundVersion = v.next() ? v.value(0).toInt() : 0;
    }
    if (FFoundVersion > SchemaVersion)
        throw EDiaryError(
            QStringLiteral("Das Trainingstagebuch auf dem Server %1 stammt von einer neueren "
                           "Version des Programms (Schema %2, dieses Programm kennt bis %3); es "
                           "bleibt unverändert. Bitte das Programm aktualisieren.")
                .arg(shown, QString::number(FFoundVersion), QString::number(SchemaVersion)));
    if (FFoundVersion == SchemaVersion || upgrade == TUpgrade::Never)
        return;
    if (upgrade != TUpgrade::Explicit)
        throw EDiaryError(
            FFoundVersion == 0
                ? QStringLiteral("Auf dem Server %1 ist noch kein Trainingstagebuch angelegt; "
                                 "das tut einmal: pulszonen --diary URL --upgrade.")
                      .arg(shown)
                : QStringLiteral("Das Trainingstagebuch auf dem Server %1 hat Schema %2 und "
                                 "braucht Schema %3; das erledigt einmal: pulszonen --diary URL "
                                 "--upgrade.")
                      .arg(shown, QString::number(FFoundVersion), QString::number(SchemaVersion)));
    BeginWrite(0);
    try {
        Run(QStringLiteral("CREATE TABLE IF NOT EXISTS diary_schema (version INTEGER NOT NULL)"));
        // One upgrader at a time: the table is locked until the commit.
        Run(QStringLiteral("LOCK TABLE diary_schema IN EXCLUSIVE MODE"));
        QSqlQuery v = Run(QStringLiteral("SELECT max(version) FROM diary_schema"));
        const int now = v.next() ? v.value(0).toInt() : 0;
        if (now < SchemaVersion) {
            Upgrade(now);
            Run(QStringLiteral("DELETE FROM diary_schema"));
            Run(QStringLiteral("INSERT INTO diary_schema (version) VALUES (:v)"),
                {{":v", SchemaVersion}});
        }
        Commit();
    } catch (...) {
        Rollback();
        throw;
    }
}

void TDatabase::Upgrade(int from) {
    const auto& steps = Steps();
    for (std::size_t i = std::size_t(std::max(from, 0)); i < steps.size(); ++i)
        for (const TStep& s : steps[i])
            if (!s.ServerOnly || FEngine == TEngine::Postgres)
                Run(QString::fromLatin1(s.Sql));
}

QString TDatabase::Translate(QString sql) const {
    const bool pg = FEngine == TEngine::Postgres;
    sql.replace(QLatin1String("%KEY%"), pg ? QLatin1String("BIGINT GENERATED BY DEFAULT AS "
                                                           "IDENTITY PRIMARY KEY")
                                           : QLatin1String("INTEGER PRIMARY KEY"));
    sql.replace(QLatin1String("%INT64%"), pg ? QLatin1String("BIGINT") : QLatin1String("INTEGER"));
    sql.replace(QLatin1String("%BYTES%"), pg ? QLatin1String("BYTEA") : QLatin1String("BLOB"));
    return sql;
}

bool TDatabase::Lost() const {
    return FEngine == TEngine::Postgres && !FDb.isOpen();
}

void TDatabase::Fail(const QString& what, const QSqlError& error) {
    if (Lost()) {
        // Stopped, crashed or cut off: libpq's first line says which. The connection is given
        // up here and now, so that the statements still kept free nothing on it (and say so).
        QString reason = error.databaseText().section(u'\n', 0, 0).trimmed();
        if (reason.isEmpty())
            reason = error.driverText().trimmed();
        while (reason.endsWith(u'.'))
            reason.chop(1);
        FInTransaction = false;
        FDb = QSqlDatabase();
        QSqlDatabase::removeDatabase(FConnection);
        throw EDiaryError(
            QStringLiteral("Die Verbindung zum Server des Trainingstagebuchs %1 ist abgebrochen "
                           "(%2): was bis dahin abgeschlossen war, ist gespeichert, die "
                           "unterbrochene Änderung nicht. Sobald der Server wieder erreichbar "
                           "ist, lässt sich derselbe Befehl noch einmal geben; ein Import "
                           "übernimmt dann den Rest.")
                .arg(Quoted(FLocation), reason));
    }
    // Rights first: on a server, a login changing an athlete of a squad it was not granted.
    if (error.nativeErrorCode() == QLatin1String("42501"))
        throw EDiaryError(QStringLiteral("Diese Anmeldung darf das nicht: der Sportler gehört "
                                         "zu keinem Kader, den sie betreut (%1).")
                              .arg(ErrorText(error)));
    throw EDiaryError(
        QStringLiteral("Das Trainingstagebuch %1 meldet einen Fehler beim %2: %3.")
            .arg(Quoted(FEngine == TEngine::Sqlite ? QDir::toNativeSeparators(FLocation)
                                                   : FLocation),
                 what, ErrorText(error)));
}

QSqlQuery TDatabase::Run(const QString& sql, TBinds binds) {
    QSqlQuery q(FDb);
    if (binds.size() == 0) {
        // Without values to bind: schema statements, which the server does not prepare.
        if (!q.exec(Translate(sql))) {
            const QSqlError e = q.lastError();
            q = QSqlQuery();
            Fail(QStringLiteral("Ausführen einer Abfrage"), e);
        }
        return q;
    }
    if (!q.prepare(Translate(sql)))
        Fail(QStringLiteral("Vorbereiten einer Abfrage"), q.lastError());
    for (const auto& [name, value] : binds)
        q.bindValue(QLatin1String(name), value);
    if (!q.exec()) {
        // The statement is freed only after the failed transaction has ended, which the
        // server would refuse before.
        const QSqlError e = q.lastError();
        Rollback();
        // (On a lost connection it is freed once Fail has given the connection up.)
        if (!Lost())
            q = QSqlQuery();
        Fail(QStringLiteral("Ausführen einer Abfrage"), e);
    }
    return q;
}

QSqlQuery& TDatabase::Prepared(const QString& sql) {
    for (auto& [text, query] : FPrepared)
        if (text == sql)
            return query;
    QSqlQuery q(FDb);
    if (!q.prepare(Translate(sql)))
        Fail(QStringLiteral("Vorbereiten einer Abfrage"), q.lastError());
    FPrepared.emplace_back(sql, std::move(q));
    return FPrepared.back().second;
}

void* TDatabase::ServerConnection() const {
    if (FEngine != TEngine::Postgres)
        return nullptr;
    const QVariant handle = FDb.driver()->handle();
    // Qt hands out libpq's connection under its struct's name.
    const bool isConnection = handle.isValid() && (qstrcmp(handle.typeName(), "pg_conn*") == 0 ||
                                                   qstrcmp(handle.typeName(), "PGconn*") == 0);
    PGconn* connection = isConnection ? *static_cast<PGconn* const*>(handle.constData()) : nullptr;
    return connection && PQstatus(connection) == CONNECTION_OK ? connection : nullptr;
}

void* TDatabase::FileConnection() const {
    if (FEngine != TEngine::Sqlite)
        return nullptr;
    const QVariant handle = FDb.driver()->handle();
    return handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
               ? *static_cast<sqlite3* const*>(handle.constData())
               : nullptr;
}

void TDatabase::FailFile(const QString& what) {
    sqlite3* db = static_cast<sqlite3*>(FileConnection());
    Fail(what, QSqlError(QString(), QString::fromUtf8(db ? sqlite3_errmsg(db) : ""),
                         QSqlError::StatementError,
                         QString::number(db ? sqlite3_extended_errcode(db) : 0)));
}

TRows::TRows(TDatabase& db, void* result, void* statement)
    : FDb(&db), FResult(result), FStatement(statement),
      FCount(result ? PQntuples(static_cast<PGresult*>(result)) : -1) {}

TRows::TRows(TRows&& other) noexcept
    : FDb(other.FDb), FResult(std::exchange(other.FResult, nullptr)),
      FStatement(std::exchange(other.FStatement, nullptr)), FCount(other.FCount), FRow(other.FRow) {
}

TRows::~TRows() {
    if (FResult)
        PQclear(static_cast<PGresult*>(FResult));
    if (FStatement)
        sqlite3_finalize(static_cast<sqlite3_stmt*>(FStatement));
}

bool TRows::Next() {
    if (FResult)
        return ++FRow < FCount;
    if (!FStatement)
        return false;
    const int rc = sqlite3_step(static_cast<sqlite3_stmt*>(FStatement));
    if (rc == SQLITE_ROW)
        return true;
    sqlite3_finalize(static_cast<sqlite3_stmt*>(std::exchange(FStatement, nullptr)));
    if (rc != SQLITE_DONE)
        FDb->FailFile(QStringLiteral("Lesen"));
    return false;
}

bool TRows::IsNull(int column) const {
    if (FResult)
        return PQgetisnull(static_cast<PGresult*>(FResult), FRow, column) != 0;
    return sqlite3_column_type(static_cast<sqlite3_stmt*>(FStatement), column) == SQLITE_NULL;
}

qint64 TRows::Int64(int column) const {
    if (!FResult)
        return sqlite3_column_int64(static_cast<sqlite3_stmt*>(FStatement), column);
    const PGresult* r = static_cast<PGresult*>(FResult);
    if (PQgetisnull(r, FRow, column))
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(PQgetvalue(r, FRow, column));
    const int n = PQgetlength(r, FRow, column);
    if (n != 2 && n != 4 && n != 8)
        return 0;
    // Big-endian, two's complement, sign taken from the first byte.
    quint64 v = (p[0] & 0x80) ? ~quint64{0} : 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return qint64(v);
}

QByteArray TRows::Bytes(int column) const {
    QByteArray bytes = View(column);
    if (!bytes.isNull())
        bytes.detach(); // a copy of its own, kept past the next row
    return bytes;
}

QByteArray TRows::View(int column) const {
    if (!FResult) {
        sqlite3_stmt* st = static_cast<sqlite3_stmt*>(FStatement);
        const void* p = sqlite3_column_blob(st, column);
        return p ? QByteArray::fromRawData(static_cast<const char*>(p),
                                           sqlite3_column_bytes(st, column))
                 : QByteArray();
    }
    const PGresult* r = static_cast<PGresult*>(FResult);
    if (PQgetisnull(r, FRow, column))
        return {};
    return QByteArray::fromRawData(PQgetvalue(r, FRow, column), PQgetlength(r, FRow, column));
}

QString TRows::Text(int column) const {
    if (!FResult) {
        sqlite3_stmt* st = static_cast<sqlite3_stmt*>(FStatement);
        const unsigned char* p = sqlite3_column_text(st, column);
        return p ? QString::fromUtf8(reinterpret_cast<const char*>(p),
                                     sqlite3_column_bytes(st, column))
                 : QString();
    }
    const PGresult* r = static_cast<PGresult*>(FResult);
    if (PQgetisnull(r, FRow, column))
        return {};
    return QString::fromUtf8(PQgetvalue(r, FRow, column), PQgetlength(r, FRow, column));
}

std::optional<TRows> TDatabase::Rows(const QString& sql,
                                     const std::vector<std::pair<QString, qint64>>& binds) {
    if (sqlite3* file = static_cast<sqlite3*>(FileConnection())) {
        const QByteArray statement = Translate(sql).toUtf8();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(file, statement.constData(), int(statement.size()), &st, nullptr) !=
            SQLITE_OK) {
            sqlite3_finalize(st);
            FailFile(QStringLiteral("Vorbereiten einer Abfrage"));
        }
        for (const auto& [name, value] : binds)
            sqlite3_bind_int64(st, sqlite3_bind_parameter_index(st, name.toUtf8().constData()),
                               value);
        return TRows(*this, nullptr, st);
    }
    if (FEngine != TEngine::Postgres)
        return std::nullopt;
    QString text = Translate(sql);
    std::vector<TServerValue> values;
    for (const auto& [name, value] : binds) {
        values.emplace_back(value);
        text.replace(name, QStringLiteral("$%1").arg(values.size()));
    }
    return ServerRows(text.toUtf8(), values);
}

void TDatabase::ServerFailed(void* connection, void* result) {
    PGconn* c = static_cast<PGconn*>(connection);
    PGresult* r = static_cast<PGresult*>(result);
    if (r && PQresultStatus(r) == PGRES_FATAL_ERROR && PQstatus(c) == CONNECTION_OK) {
        // The server refused it: its words, and its code for the rights.
        const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        const QString message = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        const QString code = QString::fromLatin1(state ? state : "");
        PQclear(r);
        Rollback();
        Fail(QStringLiteral("Ausführen einer Abfrage"),
             QSqlError(QString(), message, QSqlError::StatementError, code));
    }
    PQclear(r);
    if (PQstatus(c) == CONNECTION_OK)
        return;
    // Said as for a statement of Qt's driver that finds the connection gone.
    FInTransaction = false;
    Fail(QStringLiteral("Ausführen einer Abfrage"),
         QSqlError(QString(), QString::fromUtf8(PQerrorMessage(c)), QSqlError::ConnectionError));
}

void TDatabase::ExecKeyAndBytes(const QString& sql, qint64 key, const QByteArray& bytes) {
    if (FEngine == TEngine::Postgres) {
        QString text = Translate(sql);
        text.replace(QLatin1String(":k"), QLatin1String("$1"))
            .replace(QLatin1String(":b"), QLatin1String("$2"));
        if (ServerRows(text.toUtf8(), {key, bytes}, true))
            return;
    }
    QSqlQuery& q = Prepared(sql);
    q.bindValue(QStringLiteral(":k"), key);
    q.bindValue(QStringLiteral(":b"), bytes);
    Exec(q);
    q.finish();
}

std::optional<TRows> TDatabase::ServerRows(const QByteArray& sql,
                                           const std::vector<TServerValue>& values, bool keep) {
    PGconn* connection = static_cast<PGconn*>(ServerConnection());
    if (!connection)
        return std::nullopt;
    // Numbers and texts as text, bytes as they are; the statement's casts give the types.
    std::vector<QByteArray> held(values.size());
    std::vector<const char*> pointers(values.size(), nullptr);
    std::vector<int> lengths(values.size(), 0);
    std::vector<int> formats(values.size(), 0);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (const auto* n = std::get_if<qint64>(&values[i])) {
            held[i] = QByteArray::number(*n);
        } else if (const auto* b = std::get_if<QByteArray>(&values[i])) {
            pointers[i] = b->constData();
            lengths[i] = int(b->size());
            formats[i] = 1;
            continue;
        } else if (const auto* t = std::get_if<QString>(&values[i])) {
            held[i] = t->toUtf8();
        } else {
            continue; // NULL
        }
        pointers[i] = held[i].constData();
    }
    PGresult* result = nullptr;
    if (keep) {
        // Named by its place in the list; prepared ones outlive a rolled back transaction.
        auto known = std::find(FServerPrepared.begin(), FServerPrepared.end(), sql);
        const QByteArray name =
            "vz_" + QByteArray::number(qsizetype(known - FServerPrepared.begin()));
        if (known == FServerPrepared.end()) {
            PGresult* prepared = PQprepare(connection, name.constData(), sql.constData(),
                                           int(values.size()), nullptr);
            if (!prepared || PQresultStatus(prepared) != PGRES_COMMAND_OK) {
                ServerFailed(connection, prepared);
                return std::nullopt;
            }
            PQclear(prepared);
            FServerPrepared.push_back(sql);
        }
        result = PQexecPrepared(connection, name.constData(), int(values.size()), pointers.data(),
                                lengths.data(), formats.data(), 1);
    } else {
        result = PQexecParams(connection, sql.constData(), int(values.size()), nullptr,
                              pointers.data(), lengths.data(), formats.data(), 1);
    }
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)
        return TRows(*this, result, nullptr);
    ServerFailed(connection, result);
    return std::nullopt; // not sent: Qt's way serves
}

void TDatabase::Exec(QSqlQuery& q) {
    if (!q.exec()) {
        const QSqlError e = q.lastError();
        Rollback();
        Fail(QStringLiteral("Ausführen einer Abfrage"), e);
    }
}

void TDatabase::BeginWrite(qint64 key) {
    if (FEngine == TEngine::Sqlite) {
        Run(QStringLiteral("BEGIN IMMEDIATE"));
        FInTransaction = true;
        return;
    }
    if (!FDb.transaction())
        Fail(QStringLiteral("Beginn einer Änderung"), FDb.lastError());
    FInTransaction = true;
    QSqlQuery& lock = Prepared(QStringLiteral("SELECT pg_advisory_xact_lock(:k)"));
    lock.bindValue(QStringLiteral(":k"), key);
    Exec(lock);
    lock.finish();
}

void TDatabase::Commit() {
    bool ok = true;
    QSqlError error;
    if (FEngine == TEngine::Sqlite) {
        QSqlQuery q(FDb);
        ok = q.exec(QStringLiteral("COMMIT"));
        error = q.lastError();
    } else {
        ok = FDb.commit();
        error = FDb.lastError();
    }
    if (!ok) {
        Rollback();
        Fail(QStringLiteral("Abschließen einer Änderung"), error);
    }
    FInTransaction = false;
}

void TDatabase::Rollback() {
    if (!FInTransaction)
        return;
    FInTransaction = false;
    if (FEngine == TEngine::Sqlite) {
        QSqlQuery q(FDb);
        q.exec(QStringLiteral("ROLLBACK"));
    } else if (!Lost()) {
        // A server that went away has ended the transaction itself.
        FDb.rollback();
    }
}

void TDatabase::MapForReading(bool on) {
    if (FEngine == TEngine::Sqlite)
        Run(on ? QStringLiteral("PRAGMA mmap_size=2147418112")
               : QStringLiteral("PRAGMA mmap_size=0"));
}

void TDatabase::Sync() {
    if (FEngine != TEngine::Sqlite)
        return;
    Run(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
    // A checkpoint syncs the log only when it can copy pages back, which a reader of the
    // diary may hold off; with synchronous=NORMAL the commits are then in the log but not yet
    // on the disk. The log and the file are synced here, so that what an import reported is
    // there after a power cut as well.
    for (const QString& path : {FLocation + QStringLiteral("-wal"), FLocation}) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT)
            continue;
        const int rc = fd < 0 ? -1 : ::fsync(fd);
        const int err = errno;
        if (fd >= 0)
            ::close(fd);
        if (rc != 0)
            throw EDiaryError(QStringLiteral("Das Tagebuch %1 lie\u00df sich nicht auf die Platte "
                                             "schreiben: %2")
                                  .arg(Quoted(QDir::toNativeSeparators(path)),
                                       QString::fromLocal8Bit(std::strerror(err))));
    }
}

void TDatabase::Backup(const QString& path) {
    const QString shown = Quoted(QDir::toNativeSeparators(path));
    if (FEngine != TEngine::Sqlite)
        throw EDiaryError(QStringLiteral("Ein Tagebuch auf dem Server sichert sein Server "
                                         "(pg_dump); --backup gilt für das eigene."));
    const QFileInfo target(path);
    if (target.exists() && !target.isFile())
        throw EDiaryError(
            QStringLiteral("Die Sicherung %1 kann nicht geschrieben werden: das ist keine Datei.")
                .arg(shown));
    // Into a new file beside the target, which takes the target's place only when whole.
    const QString temporary = target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                              QStringLiteral(".%1.tmp").arg(::getpid());
    QFile::remove(temporary);
    try {
        Run(QStringLiteral("VACUUM INTO :path"), {{":path", temporary}});
    } catch (const EDiaryError& e) {
        QFile::remove(temporary);
        throw EDiaryError(QStringLiteral("Die Sicherung %1 kann nicht geschrieben werden: %2")
                              .arg(shown, e.Message()));
    }
    const int fd = ::open(QFile::encodeName(temporary).constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!synced || ::rename(QFile::encodeName(temporary).constData(),
                            QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        QFile::remove(temporary);
        throw EDiaryError(QStringLiteral("Die Sicherung %1 kann nicht geschrieben werden: %2.")
                              .arg(shown, QString::fromLocal8Bit(std::strerror(error))));
    }
}

TBackgroundCheckpoints::TBackgroundCheckpoints(TDatabase& db) : FDb(db) {}

void TBackgroundCheckpoints::Start() {
    // Started by the first commit: an import that finds everything in the diary already
    // opens no second connection.
    FStarted = true;
    if (FDb.Engine() != TEngine::Sqlite)
        return;
    try {
        FThread = std::thread(&TBackgroundCheckpoints::Loop, this, FDb.Location(),
                              FDb.Connection() + QStringLiteral("-checkpoints"));
    } catch (const std::system_error&) {
        return; // the committing connection goes on checkpointing as before
    }
    try {
        FDb.Run(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
    } catch (const EDiaryError&) {
        // Then both checkpoint, which is as safe; the next statement says what failed.
    }
}

TBackgroundCheckpoints::~TBackgroundCheckpoints() {
    Stop();
}

void TBackgroundCheckpoints::Stop() {
    if (!FThread.joinable())
        return;
    {
        const std::lock_guard lock(FMutex);
        FStop = true;
    }
    FWake.notify_one();
    FThread.join();
    try {
        FDb.Run(QStringLiteral("PRAGMA wal_autocheckpoint=%1").arg(DefaultAutoCheckpointPages));
    } catch (const EDiaryError&) {
    }
}

void TBackgroundCheckpoints::Committed(qint64 bytes) {
    if (!FStarted)
        Start();
    if (!FThread.joinable())
        return;
    FSinceRestart += bytes;
    bool caughtUp = false;
    if (FSinceRestart >= RestartLogEveryBytes) {
        const std::lock_guard lock(FMutex);
        std::swap(caughtUp, FCaughtUp);
    }
    if (caughtUp) {
        // The log starts again from its beginning only once a writer finds all of it copied
        // into the file, which the other connection never achieves while this one goes on
        // writing. Now and then this one copies the little written since, with a short wait
        // for the disk, so that the log does not grow with the import.
        try {
            FDb.Run(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
            FSinceRestart = 0;
        } catch (const EDiaryError&) {
        }
    }
    FSinceLast += bytes;
    if (FSinceLast < CheckpointEveryBytes)
        return;
    FSinceLast = 0;
    {
        const std::lock_guard lock(FMutex);
        ++FRequests;
    }
    FWake.notify_one();
}

void TBackgroundCheckpoints::Loop(QString location, QString connection) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(location);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
            for (;;) {
                {
                    std::unique_lock lock(FMutex);
                    FWake.wait(lock, [this] { return FStop || FRequests > 0; });
                    if (FStop)
                        break;
                    FRequests = 0;
                }
                // Passive: never waits for the writer, and copies what readers allow.
                q.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
                const bool whole =
                    q.next() && q.value(0).toInt() == 0 && q.value(1).toInt() == q.value(2).toInt();
                q.finish();
                if (whole) {
                    const std::lock_guard lock(FMutex);
                    FCaughtUp = true;
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

} // namespace diary
