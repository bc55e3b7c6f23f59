// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One connection to the diary's database, SQLite or PostgreSQL, with the schema brought to
// this program's version. Statements are the same on both engines; the few words that differ
// (types of keys and bytes, how a writer is made exclusive) are chosen here and nowhere else.
// A connection belongs to the thread that opened it.

#include "diary/DiaryError.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <condition_variable>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

namespace diary {

enum class TEngine { Sqlite, Postgres };

// The schema version this program writes.
constexpr int SchemaVersion = 5;

// What to do with a schema older than this program's: an SQLite diary is the user's own
// file and is brought up to date on opening; a server's schema only with --upgrade, by the
// login that owns it.
enum class TUpgrade { Automatic, Explicit, Never };

class TDatabase;

// Rows read straight through the engine's own library rather than Qt's driver, which makes
// a QVariant of every value (and on a server has each value written as text and read back):
// a year of sessions comes in about half the time.
class TRows {
public:
    TRows(TRows&& other) noexcept;
    ~TRows();
    TRows(const TRows&) = delete;
    TRows& operator=(const TRows&) = delete;
    TRows& operator=(TRows&&) = delete;

    // The number of rows where known beforehand (a server's), else -1.
    int Count() const { return FCount; }
    // Throws EDiaryError where the engine fails midway.
    bool Next();
    bool IsNull(int column) const;
    // Whole numbers of any width; 0 for NULL.
    qint64 Int64(int column) const;
    QByteArray Bytes(int column) const;
    // The bytes where the engine holds them, valid until the next row: for decoding.
    QByteArray View(int column) const;
    QString Text(int column) const;

private:
    friend class TDatabase;
    TRows(TDatabase& db, void* result, void* statement);
    TDatabase* FDb;
    void* FResult;    // PGresult*, on a server
    void* FStatement; // sqlite3_stmt*, in a file
    int FCount = -1;
    int FRow = -1;
};

// While a long import writes an SQLite diary, the write-ahead log is copied into the diary
// file on a thread and connection of its own rather than by the committing connection every
// few megabytes: the waits for the disk then overlap with reading the next files. Safe as
// SQLite's own checkpoints are (the log is synced before the file is written); whatever is
// left is copied by TDatabase::Sync(). Does nothing on a server.
class TBackgroundCheckpoints {
public:
    explicit TBackgroundCheckpoints(TDatabase& db);
    ~TBackgroundCheckpoints();
    TBackgroundCheckpoints(const TBackgroundCheckpoints&) = delete;
    TBackgroundCheckpoints& operator=(const TBackgroundCheckpoints&) = delete;
    // Bytes committed since the last call: every few megabytes a checkpoint is started.
    void Committed(qint64 bytes);
    // Waits for a checkpoint under way; the committing connection checkpoints again.
    void Stop();

private:
    void Start();
    void Loop(QString location, QString connection);

    TDatabase& FDb;
    bool FStarted = false;
    std::mutex FMutex;
    std::condition_variable FWake;
    bool FStop = false;
    int FRequests = 0;
    bool FCaughtUp = false;
    qint64 FSinceLast = 0;
    qint64 FSinceRestart = 0;
    std::thread FThread;
};

class TDatabase {
public:
    // location: a file path, or postgresql://[user@]host[:port]/database[?host=/socket&sslmode=…].
    // Throws EDiaryError; a newer schema, a file that is no diary or a damaged one is left
    // exactly as it was.
    explicit TDatabase(const QString& location, TUpgrade upgrade = TUpgrade::Automatic);
    ~TDatabase();
    TDatabase(const TDatabase&) = delete;
    TDatabase& operator=(const TDatabase&) = delete;

    TEngine Engine() const { return FEngine; }
    // The location as the user gave it, for messages.
    const QString& Location() const { return FLocation; }
    // Qt's name of the connection, unique in the process.
    const QString& Connection() const { return FConnection; }
    // The schema version found on opening (0 for a new diary), before any upgrade.
    int FoundVersion() const { return FFoundVersion; }

    using TBinds = std::initializer_list<std::pair<const char*, QVariant>>;
    // Prepares and runs sql with the values bound by name; throws EDiaryError.
    QSqlQuery Run(const QString& sql, TBinds binds = {});
    // A prepared statement kept for repeated use (same text, same statement).
    QSqlQuery& Prepared(const QString& sql);
    // Runs sql, which binds a key as :k and a byte string as :b, inside the open transaction.
    // A server is sent the bytes as they are, rather than as an escaped text twice their
    // size that it has to read back.
    void ExecKeyAndBytes(const QString& sql, qint64 key, const QByteArray& bytes);
    // A value of a statement sent through libpq: NULL, a whole number, bytes or a text.
    using TServerValue = std::variant<std::nullptr_t, qint64, QByteArray, QString>;
    // Runs sql, written in the server's own dialect ($1, $2, … cast to their types), through
    // libpq inside the open transaction: bytes go as they are, the rows come back in binary.
    // Nothing where the connection cannot be had (an SQLite diary; Qt's driver busy): then
    // the caller goes Qt's way. Throws EDiaryError when the server refuses it or is gone.
    // A statement run again and again is kept prepared: the server plans it once.
    std::optional<TRows> ServerRows(const QByteArray& sql, const std::vector<TServerValue>& values,
                                    bool keep = false);
    // Runs the query sql with whole numbers bound by name, its rows read through the
    // engine's own library; nothing where its connection cannot be had (then Qt's way
    // serves). Throws EDiaryError when the engine refuses the query.
    std::optional<TRows> Rows(const QString& sql,
                              const std::vector<std::pair<QString, qint64>>& binds);
    void Exec(QSqlQuery& query);

    // A write transaction that no other writer runs beside (SQLite: BEGIN IMMEDIATE; the
    // server: an advisory lock on key). Commit or roll back with the other two.
    void BeginWrite(qint64 key);
    void Commit();
    void Rollback();
    bool InTransaction() const { return FInTransaction; }

    // Whether SQLite reads the diary through a mapping of the file (on after opening): a
    // reader gains, an import does not, and every page it maps counts as its memory.
    void MapForReading(bool on);
    // Everything committed so far is on the disk (SQLite: the write-ahead log synced).
    void Sync();
    // A consistent copy of the whole diary into a new file (SQLite only).
    void Backup(const QString& path);

    // The message for a failed statement: what the engine said, in a German sentence. A
    // server that went away is said so, and its connection is given up.
    [[noreturn]] void Fail(const QString& what, const QSqlError& error);

private:
    friend class TRows;

    // libpq's connection under Qt's, when it is usable (PostgreSQL only).
    void* ServerConnection() const;
    // SQLite's connection under Qt's (SQLite only).
    void* FileConnection() const;
    [[noreturn]] void FailFile(const QString& what);
    // After a statement sent through libpq that failed: the server's refusal is thrown in its
    // words, a lost connection as for Qt's statements; returns only when nothing was sent.
    // Frees result.
    void ServerFailed(void* connection, void* result);

    void OpenSqlite(TUpgrade upgrade);
    void OpenPostgres(TUpgrade upgrade);
    void Upgrade(int from);
    QString Translate(QString sql) const;
    // Whether the server's connection is gone (never for SQLite).
    bool Lost() const;

    TEngine FEngine = TEngine::Sqlite;
    QString FLocation;
    QString FConnection;
    QSqlDatabase FDb;
    int FFoundVersion = 0;
    bool FInTransaction = false;
    std::vector<std::pair<QString, QSqlQuery>> FPrepared;
    // Statements prepared on the server's connection through libpq, by their text.
    std::vector<QByteArray> FServerPrepared;
};

} // namespace diary
