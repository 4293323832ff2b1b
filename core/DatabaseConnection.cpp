#include "core/Database.h"
#include "core/DatabaseStatement.h"

#include "core/ProgramNotices.h"
#include "platform/system/DamagedFiles.h"
#include "platform/system/DescriptionLocks.h"
#include "platform/system/ProgramFolders.h"
#include "platform/system/TextHelpers.h"

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The program's one connection; null while closed. User-interface thread only, as is all below.
sqlite3* Connection = nullptr;

// The file an open failed on (another process held its lock, or it could not be opened): every
// later operation tries again, until DbClose. Empty when no open is pending.
std::string PendingPath;
// Why the connection is missing while an open is pending: an SQLite result code.
int OpenFailure = SQLITE_OK;
// The damaged file the user was told about, so that the retries do not tell again.
std::string ReportedDamage;

// A statement waits this long for another process's lock, so that no write holds the window for
// seconds; a write that still finds the file locked is reported as lost instead.
constexpr int BusyTimeoutMs = 250;
// After a write found the file unreachable, the statements of this span do not wait at all: a
// batch of writes (an import, an order of fifty rows) fails at once rather than row by row.
constexpr auto FailFastSpan = std::chrono::seconds(2);
std::chrono::steady_clock::time_point FailFastUntil;

// SQLite's unix file system takes its locks (the database's, and the shared-memory file's in
// write-ahead mode) through this fcntl; with classic locks a file dialog showing the database's
// folder would drop them, and another instance would then take the WAL away. Set before main, so
// that no connection ever holds locks of both kinds.
bool UseDescriptionLocks()
{
    sqlite3_vfs* unixFiles = sqlite3_vfs_find("unix");
    return unixFiles != nullptr && unixFiles->iVersion >= 3 && unixFiles->xSetSystemCall != nullptr &&
        unixFiles->xSetSystemCall(unixFiles, "fcntl", reinterpret_cast<sqlite3_syscall_ptr>(FcntlWithDescriptionLocks)) ==
        SQLITE_OK;
}

[[maybe_unused]] const bool DescriptionLocksInUse = UseDescriptionLocks();

// The tables in the order the first release created them; later columns come by migration.
constexpr const char* CreateTables[] = {
    "CREATE TABLE IF NOT EXISTS file_positions ("
    "path TEXT PRIMARY KEY, position REAL, last_updated INTEGER)",
    "CREATE TABLE IF NOT EXISTS bookmarks ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, path TEXT NOT NULL, position REAL NOT NULL, "
    "created INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS radio_favorites ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, url TEXT NOT NULL, "
    "created INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS podcast_subscriptions ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, feed_url TEXT NOT NULL UNIQUE, "
    "image_url TEXT, last_updated INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS scheduled_events ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, action INTEGER NOT NULL, "
    "source_type INTEGER NOT NULL, source_path TEXT NOT NULL, radio_station_id INTEGER DEFAULT 0, "
    "scheduled_time INTEGER NOT NULL, repeat_type INTEGER DEFAULT 0, enabled INTEGER DEFAULT 1, "
    "last_run INTEGER DEFAULT 0, duration INTEGER DEFAULT 0, stop_action INTEGER DEFAULT 0)",
};

struct ColumnMigration {
    const char* table;
    const char* column;
    const char* alter;
};

// Columns that later releases added; existing rows take the default, or what the statements after
// the column's own fill in.
constexpr ColumnMigration ColumnMigrations[] = {
    { "scheduled_events", "duration", "ALTER TABLE scheduled_events ADD COLUMN duration INTEGER DEFAULT 0" },
    { "scheduled_events", "stop_action", "ALTER TABLE scheduled_events ADD COLUMN stop_action INTEGER DEFAULT 0" },
    { "radio_favorites", "sort_order", "ALTER TABLE radio_favorites ADD COLUMN sort_order INTEGER DEFAULT 0" },
    { "podcast_subscriptions", "sort_order", "ALTER TABLE podcast_subscriptions ADD COLUMN sort_order INTEGER DEFAULT 0" },
    { "scheduled_events", "wall_clock", "ALTER TABLE scheduled_events ADD COLUMN wall_clock INTEGER DEFAULT -1" },
    // An event stored before keeps the day of the month it is due next on.
    { "scheduled_events", "month_day",
        "ALTER TABLE scheduled_events ADD COLUMN month_day INTEGER DEFAULT -1;"
        "UPDATE scheduled_events SET "
        "month_day = CAST(strftime('%d', scheduled_time, 'unixepoch', 'localtime') AS INTEGER)" },
};

// Tables that later releases added, made after the migrations of the first ones' columns.
constexpr const char* CreateLaterTables[] = {
    "CREATE TABLE IF NOT EXISTS song_history ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT NOT NULL, timestamp INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS episode_files (path TEXT PRIMARY KEY, url TEXT NOT NULL)",
};

// SQLite creates a database file with the umask's default mode and gives its WAL and shared-
// memory files the database file's mode, so a missing file is made owner-only first: the history
// is private. An existing file keeps its mode.
bool CreateOwnerOnlyFile(const std::string& path)
{
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (file < 0)
        return errno == EEXIST;
    close(file);
    return true;
}

int Primary(int result)
{
    return result & 0xff;
}

// Anything but a regular file where the database should be (a folder left by a failed copy), or
// a file that does not begin as every database does; told before SQLite opens it, which would
// otherwise take the write-ahead file beside it for its own and remove it.
bool IsNoDatabase(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return false;
    if (!S_ISREG(info.st_mode))
        return true;
    if (info.st_size == 0)
        return false;
    static constexpr char Header[] = "SQLite format 3"; // with its NUL, the first 16 bytes
    char start[sizeof Header] = {};
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool headerRead = file >= 0 && read(file, start, sizeof start) == static_cast<ssize_t>(sizeof start);
    if (file >= 0)
        close(file);
    if (!headerRead)
        return info.st_size < static_cast<off_t>(sizeof start);
    return std::memcmp(start, Header, sizeof Header) != 0;
}

bool IsDamageResult(int result)
{
    return Primary(result) == SQLITE_NOTADB || Primary(result) == SQLITE_CORRUPT;
}

// SQLITE_OK for a sound file, SQLITE_CORRUPT for one that reads but fails the check, else the
// result that stopped the check (SQLITE_NOTADB for garbage, SQLITE_BUSY behind a lock).
int QuickCheck()
{
    DbStatement check("PRAGMA quick_check");
    if (!check.NextRow())
        return check.Result() == SQLITE_DONE ? SQLITE_CORRUPT : check.Result();
    return check.Utf8(0) == "ok" ? SQLITE_OK : SQLITE_CORRUPT;
}

bool HasColumn(const char* table, const char* column)
{
    DbStatement query("SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = ?", std::string(table), std::string(column));
    return query.NextRow() && query.Int(0) > 0;
}

// Every statement must succeed: a schema left half migrated (say, behind another process's lock)
// would make later statements fail one by one, so the open fails instead. SQLITE_OK, or the
// result of the statement that failed.
int BringSchemaUpToDate()
{
    for (const char* create : CreateTables) {
        if (const int result = DbExecResult(create); result != SQLITE_OK)
            return result;
    }
    for (const ColumnMigration& migration : ColumnMigrations) {
        if (HasColumn(migration.table, migration.column))
            continue;
        if (const int result = DbExecResult(migration.alter); result != SQLITE_OK)
            return result;
    }
    for (const char* create : CreateLaterTables) {
        if (const int result = DbExecResult(create); result != SQLITE_OK)
            return result;
    }
    return SQLITE_OK;
}

void CloseConnection()
{
    sqlite3_close(Connection);
    Connection = nullptr;
}

int BusyWaitMs()
{
    return std::chrono::steady_clock::now() < FailFastUntil ? 0 : BusyTimeoutMs;
}

// SQLITE_OK with the connection open and its schema current, else why not (the connection is
// then closed). A damaged file comes back as SQLITE_NOTADB or SQLITE_CORRUPT, untouched.
int OpenConnection(const std::string& path)
{
    if (IsNoDatabase(path))
        return SQLITE_NOTADB;
    if (!CreateOwnerOnlyFile(path))
        return SQLITE_CANTOPEN;
    if (const int result = sqlite3_open_v2(path.c_str(), &Connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        result != SQLITE_OK) {
        CloseConnection();
        return result;
    }
    sqlite3_busy_timeout(Connection, BusyWaitMs());
    int result = QuickCheck();
    if (result == SQLITE_OK) {
        // Write-ahead logging lets a second instance read while this one writes; without it the
        // database still works, so only a lock is a reason to stay closed.
        const int journal = DbExecResult("PRAGMA journal_mode=WAL");
        result = Primary(journal) == SQLITE_BUSY ? journal : BringSchemaUpToDate();
    }
    // A damaged file is closed as it was found: no checkpoint writes its journal into it.
    if (IsDamageResult(result))
        sqlite3_db_config(Connection, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (result != SQLITE_OK)
        CloseConnection();
    return result;
}

// The damaged file and its journal go aside under one dated name, so that the two still open
// together in a repair tool; the shared-memory index holds nothing of the library.
std::string SetAside(const std::string& path)
{
    const std::string kept = MoveAsideAsDamaged(path);
    if (kept.empty())
        return {};
    MoveCompanionAside(path + "-wal", kept, "-wal");
    MoveCompanionAside(path + "-shm", kept, "-shm");
    return kept;
}

std::wstring NameOf(const std::string& path)
{
    return GetFileNamePart(Utf8ToWide(path));
}

// A file that is not a database is set aside and a new one made in its place, once; the user is
// told once what became of it.
int OpenOrReplaceDamaged(const std::string& path)
{
    const int result = OpenConnection(path);
    if (!IsDamageResult(result))
        return result;
    const std::string kept = SetAside(path);
    if (kept.empty()) {
        if (ReportedDamage != path)
            AddProgramNotice("The library file is damaged and could not be set aside, so nothing can be saved in "
                             "the library. Move %s elsewhere to start a new library.",
                NameOf(path));
        ReportedDamage = path;
        return result;
    }
    AddProgramNotice("The library file was damaged. It was kept as %s, and a new, empty library was started.",
        NameOf(kept));
    return OpenConnection(path);
}

bool OpenPending()
{
    OpenFailure = OpenOrReplaceDamaged(PendingPath);
    if (OpenFailure != SQLITE_OK)
        return false;
    PendingPath.clear();
    ReportedDamage.clear();
    return true;
}

} // namespace

sqlite3* DbConnectionHandle()
{
    if (Connection == nullptr && !PendingPath.empty())
        OpenPending();
    if (Connection != nullptr)
        sqlite3_busy_timeout(Connection, BusyWaitMs());
    return Connection;
}

int DbUnavailableResult()
{
    return PendingPath.empty() ? SQLITE_MISUSE : OpenFailure;
}

void DbNoteUnreachable()
{
    FailFastUntil = std::chrono::steady_clock::now() + FailFastSpan;
}

std::wstring DatabaseLocation(const std::wstring& programFolder, bool installedCopy)
{
    if (installedCopy) {
        const std::wstring folder = LocalDataFolder();
        if (!folder.empty())
            return folder + L"/Larkspindle.db";
    }
    return programFolder + L"/Larkspindle.db";
}

bool DbOpen()
{
    if (Connection != nullptr)
        return true;
    return DbOpen(DatabaseLocation(ProgramDirectory(), IsInstalledCopy()));
}

bool DbOpen(const std::wstring& path)
{
    if (Connection != nullptr)
        return true;
    PendingPath = WideToUtf8(path);
    if (PendingPath.empty())
        return false;
    return OpenPending();
}

void DbClose()
{
    PendingPath.clear();
    ReportedDamage.clear();
    if (Connection != nullptr)
        CloseConnection();
}
