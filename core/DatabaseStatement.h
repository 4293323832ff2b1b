#pragma once
// The prepared-statement helper of the database operation files (core/Database*.cpp); nothing
// else includes it. User-interface thread only, like the connection it runs on.
#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

// The open connection, or null while the database is closed. When an open failed (the file was
// locked, or could not be opened), it is first tried again. Owned by DatabaseConnection.cpp.
sqlite3* DbConnectionHandle();
// Why DbConnectionHandle gave null: the result of the failed open while one is pending, else
// SQLITE_MISUSE (the database was closed on purpose, or never opened).
int DbUnavailableResult();
// A write found the file unreachable: for a short while statements stop waiting for locks.
void DbNoteUnreachable();

// What a write loses when the library file cannot be reached, as the user is told. Background
// writes (the program's own bookkeeping) are reported once until a write succeeds again; the
// others, which the user asked for, each time (the same report is not repeated within a second
// or two, as when a batch of writes fails).
enum class DbLoss {
    Position, // background
    PositionRemoval, // background: the file then resumes at its old place when next opened
    Bookmark,
    BookmarkRemoval,
    Station,
    StationRemoval,
    Order,
    Subscription,
    SubscriptionUpdate, // background
    SubscriptionRemoval,
    Schedule,
    ScheduleBookkeeping, // background
    ScheduleRemoval,
    SongTitle, // background
    SongHistoryClearing,
    EpisodeFile, // background
};

// One statement on the open connection, finalized when the object goes; statements are never
// kept between operations. Values are bound by position from 1, never written into the text.
// While the database is closed, or when the text does not prepare, the statement is not Ready
// and every run fails.
class DbStatement {
public:
    explicit DbStatement(const char* sql);
    template <typename... Values>
    explicit DbStatement(const char* sql, const Values&... values) : DbStatement(sql)
    {
        int index = 1;
        if (Ready())
            (Bind(index++, values), ...);
    }
    ~DbStatement();
    DbStatement(const DbStatement&) = delete;
    DbStatement& operator=(const DbStatement&) = delete;

    bool Ready() const { return statement_ != nullptr; }

    // Wide text is bound as UTF-8.
    void Bind(int index, const std::wstring& text);
    void Bind(int index, const std::string& text);
    void Bind(int index, int value);
    void Bind(int index, std::int64_t value);
    void Bind(int index, double value);

    // Steps to the end: true when the statement completed.
    bool Run();
    // Runs a write; when the library file could not be reached, says what was lost.
    bool Run(DbLoss loss);
    // Runs an insert: the new row id (held in 32 bits), or -1, with the report of Run(loss).
    int Insert(DbLoss loss);
    // Steps to the next result row: true while rows come.
    bool NextRow();
    // Rewinds for another run; each value is then bound again.
    void Reset();
    // The SQLite result of the last preparation or step (SQLITE_OK before any step).
    int Result() const { return result_; }

    // Columns of the current row, from 0; a NULL text reads as empty.
    std::wstring Text(int column) const;
    std::string Utf8(int column) const;
    int Int(int column) const;
    std::int64_t Int64(int column) const;
    double Double(int column) const;

private:
    sqlite3_stmt* statement_ = nullptr;
    int result_ = 0;
};

// What the write with that result means for the user (DatabaseLosses.cpp): a failure that could
// not reach the library file is said, with what was lost; a success ends the time of failures.
void DbReportWrite(int result, DbLoss loss);

// Runs one statement that has no values (sqlite3_exec): SQLITE_OK, or why it failed.
int DbExecResult(const char* sql);
// Runs a write that has no values, with the report of DbStatement::Run(loss).
bool DbExec(const char* sql, DbLoss loss);

// The system clock in seconds since 1970.
std::int64_t DbNow();
