#include "core/Database.h"
#include "core/DatabaseStatement.h"

#include "platform/system/DescriptionLocks.h"
#include "platform/system/ProgramFolders.h"
#include "platform/system/TextHelpers.h"

#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The program's one connection; null while closed. User-interface thread only.
sqlite3* Connection = nullptr;

constexpr int BusyTimeoutMs = 5000;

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

constexpr const char* CreateSongHistory = "CREATE TABLE IF NOT EXISTS song_history ("
                                          "id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT NOT NULL, "
                                          "timestamp INTEGER NOT NULL)";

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

bool HasColumn(const char* table, const char* column)
{
    DbStatement query("SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = ?", std::string(table), std::string(column));
    return query.NextRow() && query.Int(0) > 0;
}

// Every statement must succeed: a schema left half migrated (say, behind another process's lock)
// would make later statements fail one by one, so the open fails instead.
bool BringSchemaUpToDate()
{
    for (const char* create : CreateTables) {
        if (!DbExec(create))
            return false;
    }
    for (const ColumnMigration& migration : ColumnMigrations) {
        if (!HasColumn(migration.table, migration.column) && !DbExec(migration.alter))
            return false;
    }
    return DbExec(CreateSongHistory);
}

void CloseConnection()
{
    sqlite3_close(Connection);
    Connection = nullptr;
}

} // namespace

sqlite3* DbConnectionHandle()
{
    return Connection;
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
    const std::string utf8Path = WideToUtf8(path);
    if (utf8Path.empty() || !CreateOwnerOnlyFile(utf8Path))
        return false;
    if (sqlite3_open_v2(utf8Path.c_str(), &Connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        CloseConnection();
        return false;
    }
    sqlite3_busy_timeout(Connection, BusyTimeoutMs);
    // Write-ahead logging lets a second instance read while this one writes; without it the
    // database still works, so a failure here is no reason to stay closed.
    DbExec("PRAGMA journal_mode=WAL");
    if (!BringSchemaUpToDate()) {
        CloseConnection();
        return false;
    }
    return true;
}

void DbClose()
{
    if (Connection != nullptr)
        CloseConnection();
}
