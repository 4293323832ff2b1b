/*
 * Tests the library database connection on files that are new, of an old schema, locked by another
 * process, impossible to create, or damaged, as well as where the file lives, its permissions and
 * its locks. Tests call DbOpen, the Db operations and DbClose. They then inspect the file through
 * RawDatabase or the sqlite3 tool, separate connections, so each check sees what is on disk. The
 * Db functions take no handle and act on one connection, so each test closes it before the next
 * opens its own file.
 */
#include "tests/core/DatabaseTestFixture.h"

#include "core/ProgramNotices.h"
#include "platform/system/TextHelpers.h"
#include "tests/support/RunProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The local date as YYYY-MM-DD, the suffix a damaged file's kept copy gets. The buffer of 16 holds
// its 10 characters and the terminator.
std::string Today()
{
    const std::time_t now = std::time(nullptr);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", std::localtime(&now));
    return text;
}

// Column names in declaration order (cid), so a test can compare the order in which columns were
// added.
std::string ColumnsOf(RawDatabase& raw, const std::string& table)
{
    return raw.Query("SELECT group_concat(name, ',') FROM (SELECT name FROM pragma_table_info('" + table + "') ORDER BY cid)");
}

// Permission bits only; 0 when stat fails, so a missing file never matches 0600 or 0700.
unsigned ModeOf(const fs::path& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return 0;
    return info.st_mode & 0777;
}

// The schema of the first release: no duration or stop_action on events, no sort_order on
// favourites and subscriptions, no song history, no addresses of downloaded episodes.
void MakeOldDatabase(const fs::path& file)
{
    RawDatabase raw(file);
    // Zeta gets id 1 and alpha id 2. The event's scheduled_time of 5000 seconds feeds the
    // month_day check in the migration test.
    raw.Exec("CREATE TABLE file_positions (path TEXT PRIMARY KEY, position REAL, last_updated INTEGER);"
             "CREATE TABLE bookmarks (id INTEGER PRIMARY KEY AUTOINCREMENT, path TEXT NOT NULL, "
             "position REAL NOT NULL, created INTEGER NOT NULL);"
             "CREATE TABLE radio_favorites (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
             "url TEXT NOT NULL, created INTEGER NOT NULL);"
             "CREATE TABLE podcast_subscriptions (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
             "feed_url TEXT NOT NULL UNIQUE, image_url TEXT, last_updated INTEGER NOT NULL);"
             "CREATE TABLE scheduled_events (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
             "action INTEGER NOT NULL, source_type INTEGER NOT NULL, source_path TEXT NOT NULL, "
             "radio_station_id INTEGER DEFAULT 0, scheduled_time INTEGER NOT NULL, repeat_type INTEGER DEFAULT 0, "
             "enabled INTEGER DEFAULT 1, last_run INTEGER DEFAULT 0);"
             "INSERT INTO file_positions VALUES ('/music/a.mp3', 12.5, 1000);"
             "INSERT INTO radio_favorites (name, url, created) VALUES ('Zeta', 'http://z/', 1000), ('alpha', 'http://a/', 1001);"
             "INSERT INTO podcast_subscriptions (name, feed_url, image_url, last_updated) VALUES ('Cast', 'http://c/feed', NULL, 1000);"
             "INSERT INTO scheduled_events (name, action, source_type, source_path, scheduled_time, repeat_type, enabled, last_run) "
             "VALUES ('Morning', 1, 1, 'http://z/', 5000, 1, 1, 4000);");
}

} // namespace

TEST(DatabaseConnection, FreshFileGetsEveryTableWithTheLaterColumnsLast)
{
    TempFolder folder;
    const fs::path file = folder / "Larkspindle.db";
    ASSERT_TRUE(DbOpen(file.wstring()));
    // Already open: neither the program's own location nor another path is touched.
    EXPECT_TRUE(DbOpen());
    EXPECT_TRUE(DbOpen((folder / "other.db").wstring()));
    EXPECT_FALSE(fs::exists(folder / "other.db"));
    DbClose();

    RawDatabase raw(file);
    // sqlite_ names are left out, such as the sqlite_sequence that AUTOINCREMENT creates.
    EXPECT_EQ(raw.Query("SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master WHERE type = 'table' "
                        "AND name NOT LIKE 'sqlite_%' ORDER BY name)"),
        "bookmarks,episode_files,file_positions,podcast_subscriptions,radio_favorites,scheduled_events,song_history");
    // The same column order a migrated old file ends up with (see the migration test), so both
    // kinds of file have one layout.
    EXPECT_EQ(ColumnsOf(raw, "radio_favorites"), "id,name,url,created,sort_order");
    EXPECT_EQ(ColumnsOf(raw, "podcast_subscriptions"), "id,name,feed_url,image_url,last_updated,sort_order");
    EXPECT_EQ(ColumnsOf(raw, "scheduled_events"),
        "id,name,action,source_type,source_path,radio_station_id,scheduled_time,repeat_type,enabled,last_run,"
        "duration,stop_action,wall_clock,month_day");
    EXPECT_EQ(ColumnsOf(raw, "song_history"), "id,title,timestamp");
    EXPECT_EQ(ColumnsOf(raw, "episode_files"), "path,url");
    // Write-ahead logging, which is why the -wal and -shm files appear in the tests below.
    EXPECT_EQ(raw.Query("PRAGMA journal_mode"), "wal");
}

TEST(DatabaseConnection, OldSchemaGainsTheLaterColumnsAndKeepsItsRows)
{
    // Fixes the zone the migration uses to derive month_day. 5000 s after the epoch is 01:23:20
    // UTC, one hour later in Paris.
    ScopedEnvironment zone("TZ", "Europe/Paris");
    TempFolder folder;
    const fs::path file = folder / "Larkspindle.db";
    MakeOldDatabase(file);
    ASSERT_TRUE(DbOpen(file.wstring()));

    EXPECT_DOUBLE_EQ(DbGetFilePosition(L"/music/a.mp3"), 12.5);
    const std::vector<RadioFavorite> favorites = DbLoadRadioFavorites();
    ASSERT_EQ(favorites.size(), 2u);
    // alpha comes first although Zeta has the lower id and, byte for byte, the lower name.
    EXPECT_EQ(favorites[0].name, L"alpha");
    EXPECT_EQ(favorites[0].sortOrder, 0);
    EXPECT_EQ(favorites[1].name, L"Zeta");
    const std::vector<PodcastSubscription> subscriptions = DbLoadPodcastSubscriptions();
    ASSERT_EQ(subscriptions.size(), 1u);
    // A NULL image_url reads back as an empty string.
    EXPECT_EQ(subscriptions[0].imageUrl, L"");
    EXPECT_EQ(subscriptions[0].sortOrder, 0);
    const std::vector<ScheduledEvent> events = DbLoadScheduledEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, L"Morning");
    EXPECT_EQ(events[0].lastRun, 4000);
    EXPECT_EQ(events[0].duration, 0);
    // The raw value checked below is 0, so StopActionBoth is stored as 0.
    EXPECT_EQ(events[0].stopAction, StopActionBoth);
    EXPECT_EQ(events[0].wallClock, -1) << "it repeats at the time of day of its scheduled time";
    DbAddSongHistory(L"First title");
    EXPECT_EQ(DbLoadSongHistory().size(), 1u);
    // The tables the old schema lacked work at once after migration.
    EXPECT_TRUE(DbSaveEpisodeFile(L"/podcasts/Bonus.mp3", L"http://c/bonus.mp3"));
    EXPECT_EQ(DbEpisodeFileOrigin(L"/podcasts/Bonus.mp3"), L"http://c/bonus.mp3");
    DbClose();

    RawDatabase raw(file);
    EXPECT_EQ(ColumnsOf(raw, "radio_favorites"), "id,name,url,created,sort_order");
    // Stored at 02:23 on 1 January 1970 in Paris: it keeps the 1st as its day of the month.
    EXPECT_EQ(raw.Query("SELECT duration, stop_action, wall_clock, month_day FROM scheduled_events"), "0|0|-1|1");
    EXPECT_EQ(raw.Query("PRAGMA integrity_check"), "ok");
}

TEST(DatabaseConnection, CurrentSchemaReopensUnchanged)
{
    TempFolder folder;
    const fs::path file = folder / "Larkspindle.db";
    ASSERT_TRUE(DbOpen(file.wstring()));
    DbSaveFilePosition(L"/music/b.flac", 42);
    ASSERT_GT(DbAddRadioFavorite(L"Station", L"http://s/"), 0);
    DbClose();
    // The CREATE statement of every object, to compare after a second open.
    const std::string schema = RawDatabase(file).Query("SELECT sql FROM sqlite_master ORDER BY name");

    ASSERT_TRUE(DbOpen(file.wstring()));
    EXPECT_DOUBLE_EQ(DbGetFilePosition(L"/music/b.flac"), 42);
    EXPECT_EQ(DbLoadRadioFavorites().size(), 1u);
    DbClose();
    // Reopening a current file rewrites no part of its schema.
    EXPECT_EQ(RawDatabase(file).Query("SELECT sql FROM sqlite_master ORDER BY name"), schema);
}

// Another process holding the write lock past the busy time-out must not leave the schema half
// migrated behind an open connection; the next operation once the lock is gone opens it.
TEST(DatabaseConnection, LockedOldFileFailsToOpenAndMigratesAtTheFirstOperationOnceFree)
{
    TempFolder folder;
    const fs::path file = folder / "Larkspindle.db";
    MakeOldDatabase(file);
    {
        RawDatabase locker(file);
        // Another connection holds the write lock, so DbOpen fails once its busy time-out ends.
        locker.Exec("BEGIN IMMEDIATE");
        EXPECT_FALSE(DbOpen(file.wstring()));
        // While closed, reads give empty results and writes give -1, and the library reports
        // itself unreachable.
        EXPECT_TRUE(DbLoadRadioFavorites().empty());
        EXPECT_EQ(DbAddBookmark(L"/music/a.mp3", 1), -1);
        EXPECT_TRUE(DbLibraryUnreachable());
        locker.Exec("ROLLBACK");
    }
    {
        RawDatabase raw(file);
        // No sort_order yet: the failed open altered nothing.
        EXPECT_EQ(ColumnsOf(raw, "radio_favorites"), "id,name,url,created");
    }

    // No DbOpen call here; this first operation opens and migrates the file, and finds both old
    // rows.
    EXPECT_EQ(DbLoadRadioFavorites().size(), 2u);
    EXPECT_GT(DbAddBookmark(L"/music/a.mp3", 1), 0);
    EXPECT_FALSE(DbLibraryUnreachable());
    DbClose();
    EXPECT_EQ(RawDatabase(file).Query("SELECT COUNT(*) FROM bookmarks"), "1");
}

TEST(DatabaseConnection, FilesThatCannotBeMadeLeaveTheDatabaseClosed)
{
    TempFolder folder;
    // A folder that does not exist and an empty path. Neither is created, and neither counts as
    // damage.
    for (const fs::path& file : { folder / "missing" / "Larkspindle.db", fs::path() }) {
        EXPECT_FALSE(DbOpen(file.wstring())) << file;
        EXPECT_EQ(DbAddRadioFavorite(L"x", L"http://x/"), -1) << file;
        EXPECT_TRUE(DbLoadBookmarks().empty()) << file;
    }
    DbClose();
    EXPECT_FALSE(fs::exists(folder / "missing"));
    EXPECT_TRUE(TakeProgramNotices().empty());
}

// Whatever is not a database goes aside with its journal under one dated name, kept byte for
// byte so a repair tool can still read the two together; the user is told once, and a new
// library takes its place.
TEST(DatabaseConnection, ADamagedFileIsKeptAsideWithItsJournalAndANewOneStarts)
{
    TempFolder folder;
    const fs::path file = folder / "Larkspindle.db";
    const std::string garbage = "This is not an SQLite database, just some text that must survive.\n";
    WriteFileBytes(file, garbage);
    WriteFileBytes(folder / "Larkspindle.db-wal", "an old journal");
    // Clears notices left by earlier tests, so the count below is this test's alone.
    TakeProgramNotices();

    ASSERT_TRUE(DbOpen(file.wstring()));
    EXPECT_GT(DbAddBookmark(L"/music/a.mp3", 1), 0);
    DbClose();
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        kept.push_back(entry.path().filename().string());
    std::sort(kept.begin(), kept.end());
    const std::string name = "Larkspindle.db.damaged-" + Today();
    // Exactly these three entries, so after DbClose the new database has no -wal or -shm file
    // beside it.
    EXPECT_EQ(kept, (std::vector<std::string>{"Larkspindle.db", name, name + "-wal"}));
    EXPECT_EQ(ReadFileBytes(folder / name), garbage);
    EXPECT_EQ(ReadFileBytes(folder / (name + "-wal")), "an old journal");
    const std::vector<std::wstring> notices = TakeProgramNotices();
    ASSERT_EQ(notices.size(), 1u);
    // The notice names the kept file.
    EXPECT_NE(WideToUtf8(notices[0]).find("It was kept as " + name + ","), std::string::npos) << WideToUtf8(notices[0]);

    // Damaged again on the same day: the first copy keeps its name.
    WriteFileBytes(file, garbage + garbage);
    ASSERT_TRUE(DbOpen(file.wstring()));
    DbClose();
    EXPECT_EQ(ReadFileBytes(folder / name), garbage);
    // A second copy on the same date gets "-2" after the dated name.
    EXPECT_EQ(ReadFileBytes(folder / (name + "-2")), garbage + garbage);
    ASSERT_TRUE(DbOpen(file.wstring()));
    EXPECT_EQ(DbLoadBookmarks().size(), 0u);
    DbClose();
    // This one notice is the second damage's; opening the new file adds none.
    EXPECT_EQ(TakeProgramNotices().size(), 1u) << "a sound file is no news";
}

TEST(DatabaseLocation, BesideTheProgramUnlessInstalled)
{
    TempFolder folder;
    const fs::path data = folder / "data";
    // Points the data folder inside the test folder.
    ScopedEnvironment xdg("XDG_DATA_HOME", data.c_str());
    const std::wstring program = (folder / "program").wstring();

    EXPECT_EQ(DatabaseLocation(program, false), program + L"/Larkspindle.db");
    // A copy that is not installed does not create the data folder.
    EXPECT_FALSE(fs::exists(data));
    EXPECT_EQ(DatabaseLocation(program, true), (data / "Larkspindle" / "Larkspindle.db").wstring());
    // The folder that the installed location needs is created owner-only.
    EXPECT_EQ(ModeOf(data / "Larkspindle"), 0700u);
}

TEST(DatabaseLocation, InstalledCopyWithoutADataFolderFallsBackToTheProgramFolder)
{
    // Without XDG_DATA_HOME or HOME, no data folder can be derived.
    ScopedEnvironment xdg("XDG_DATA_HOME", nullptr);
    ScopedEnvironment home("HOME", nullptr);
    EXPECT_EQ(DatabaseLocation(L"/opt/larkspindle", true), L"/opt/larkspindle/Larkspindle.db");
}

TEST(DatabaseLocation, InstalledCopyKeepsTheLibraryOwnerOnly)
{
    TempFolder folder;
    const fs::path data = folder / "data";
    ScopedEnvironment xdg("XDG_DATA_HOME", data.c_str());
    // Under umask 022, files would be 0644 and folders 0755, so finding 0600 and 0700 shows that
    // the modes are set by the database code.
    const mode_t oldMask = umask(022);
    const std::wstring location = DatabaseLocation((folder / "program").wstring(), true);
    ASSERT_TRUE(DbOpen(location));
    // Writing makes the -wal and -shm files exist, so their modes can be checked.
    ASSERT_GT(DbAddBookmark(L"/music/private.mp3", 3), 0);
    DbSaveFilePosition(L"/music/private.mp3", 3);

    const fs::path file(WideToUtf8(location));
    EXPECT_EQ(ModeOf(file.parent_path()), 0700u);
    for (const char* suffix : { "", "-wal", "-shm" }) {
        const fs::path part = file.string() + suffix;
        ASSERT_TRUE(fs::exists(part)) << part;
        EXPECT_EQ(ModeOf(part), 0600u) << part;
    }
    DbClose();
    // Restores the mask for the tests after this one.
    umask(oldMask);
}

// A file dialog showing the database's folder opens and closes each file there to read its type.
// The connection keeps its locks all the same: another program's connection (the sqlite3 tool, in
// a process of its own) that comes and goes neither takes the write-ahead log away nor misses
// what is written afterwards.
TEST_F(OpenDatabase, LocksOutliveOtherDescriptorsOfTheFilesClosing)
{
    // file_ is the fixture's open database.
    ASSERT_GT(DbAddRadioFavorite(L"One", L"http://127.0.0.1/one"), 0);
    const std::string wal = file_.string() + "-wal";
    for (const std::string& part : {file_.string(), wal, file_.string() + "-shm"}) {
        // Under POSIX record locks, closing any descriptor of a file drops all of the process's
        // locks on it, so this open and close is the case under test.
        const int descriptor = open(part.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(descriptor, 0) << part;
        close(descriptor);
    }
    const auto othersCount = [this] {
        // The sqlite3 tool, a process of its own, that opens, reads and closes.
        return RunProcess({"sqlite3", file_.string(), "SELECT COUNT(*) FROM radio_favorites"}).output;
    };
    EXPECT_EQ(othersCount(), "1\n");
    // A connection that closes and finds itself the last one checkpoints and deletes the WAL; this
    // would show it had missed the program's locks.
    EXPECT_TRUE(fs::exists(wal));
    ASSERT_GT(DbAddRadioFavorite(L"Two", L"http://127.0.0.1/two"), 0);
    // The row written after the other client came and went is visible to a new client.
    EXPECT_EQ(othersCount(), "2\n");
    EXPECT_TRUE(fs::exists(wal));
}
