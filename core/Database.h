#pragma once
// The library database "Larkspindle.db": resume positions, bookmarks, radio favourites, podcast
// subscriptions, scheduled events, the song history and the addresses of downloaded episodes, in
// one SQLite file with one connection.
// Everything here runs on the user-interface thread only. While the database is closed, or when a
// statement fails, each operation returns its failure value (-1 for an add, false for an update,
// delete, reset or order save, 0 or an empty list for a read). A statement waits at most a
// quarter of a second for another process's lock, so none holds the window for long; a write
// that cannot reach the file (locked, or not writable) says what was lost ("The library is busy
// or locked: the bookmark was not saved"), and DbLibraryUnreachable then tells its caller that
// the user knows. Every statement commits by itself; there are no explicit transactions.
#include <cstdint>
#include <string>
#include <vector>

enum ScheduleAction : int { ScheduleActionPlay = 0, ScheduleActionRecord = 1, ScheduleActionPlayRecord = 2 };
enum ScheduleSource : int { ScheduleSourceFile = 0, ScheduleSourceRadio = 1 };
enum RepeatType : int {
    RepeatTypeOnce = 0,
    RepeatTypeDaily = 1,
    RepeatTypeWeekly = 2,
    RepeatTypeWeekdays = 3,
    RepeatTypeWeekends = 4,
    RepeatTypeMonthly = 5,
};
enum StopAction : int { StopActionBoth = 0, StopActionPlaybackOnly = 1, StopActionRecordingOnly = 2 };

// Ids are the tables' row ids; times are seconds since 1970 (UTC).
struct Bookmark {
    int id = 0;
    std::wstring path;
    double position = 0; // seconds
    std::wstring displayText; // file name, " @ ", then the position as m:ss or h:mm:ss
    std::int64_t created = 0;
};

// sortOrder 0 means the user has not placed the row; such rows list by name.
struct RadioFavorite {
    int id = 0;
    std::wstring name;
    std::wstring url;
    std::int64_t created = 0;
    int sortOrder = 0;
};

struct PodcastSubscription {
    int id = 0;
    std::wstring name;
    std::wstring feedUrl;
    std::wstring imageUrl;
    std::int64_t lastUpdated = 0;
    int sortOrder = 0;
};

struct ScheduledEvent {
    int id = 0;
    std::wstring name;
    ScheduleAction action = ScheduleActionPlay;
    ScheduleSource sourceType = ScheduleSourceFile;
    std::wstring sourcePath;
    int radioStationId = 0;
    std::int64_t scheduledTime = 0; // the next time the event is due
    // The time of day the event repeats at, in seconds after local midnight, as set when it was
    // stored: a day's occurrence moved past a daylight-saving gap keeps it for the next. -1 for
    // the time of day of scheduledTime (events stored before it was kept).
    int wallClock = -1;
    // The day of the month a monthly event keeps, kept like wallClock: a month too short for it
    // takes its last day, and the month after is back on the day. -1 for the day of scheduledTime.
    int monthDay = -1;
    RepeatType repeatType = RepeatTypeOnce;
    bool enabled = true;
    std::int64_t lastRun = 0; // 0 when it never fired
    int duration = 0; // minutes, 0 for no limit
    StopAction stopAction = StopActionBoth;
    std::wstring listText; // empty where the loading operation says so
};

struct SongHistoryEntry {
    int id = 0;
    std::wstring title;
    std::int64_t timestamp = 0;
};

// The file for a program in programFolder: "Larkspindle.db" in LocalDataFolder() for an installed
// copy (creating that folder 0700), else, or when that folder cannot be had, in programFolder.
std::wstring DatabaseLocation(const std::wstring& programFolder, bool installedCopy);

// Opens the database at DatabaseLocation(ProgramDirectory(), IsInstalledCopy()), or at the given
// path, creating a missing file owner-only (0600; SQLite gives its WAL files the same mode), and
// brings the schema up to date. True when the connection is open, also when it already was.
// A file that is not a database (garbage, cut short, failing PRAGMA quick_check, a folder) is
// renamed to "Larkspindle.db.damaged-DATE" with its journal, never deleted, a new one is made in
// its place and a program notice tells the user once. A file that cannot be opened, or whose
// schema cannot be brought up to date (another process holds its lock), leaves the database
// closed and the file as it was; every later operation then tries the open again, until DbClose.
bool DbOpen();
bool DbOpen(const std::wstring& path);
// Closes the connection and stops the retries; does nothing while it is closed.
void DbClose();

// True when the last write that failed could not reach the library file (locked by another
// process, or not writable) and the user was told so, or had just been told: the caller then has
// nothing to add.
bool DbLibraryUnreachable();

// Resume positions, one per path or URL (compared exactly); 0 when none is stored.
double DbGetFilePosition(const std::wstring& path);
void DbSaveFilePosition(const std::wstring& path, double seconds);
void DbDeleteFilePosition(const std::wstring& path);

int DbAddBookmark(const std::wstring& path, double seconds);
// Newest first, with display texts.
std::vector<Bookmark> DbLoadBookmarks();
bool DbDeleteBookmark(int id);

// Adds go last once the user has placed the rows (DbSaveRadioOrder), else they list by name.
int DbAddRadioFavorite(const std::wstring& name, const std::wstring& url);
// By sort order, then by name without regard to the case of ASCII letters.
std::vector<RadioFavorite> DbLoadRadioFavorites();
bool DbUpdateRadioFavorite(int id, const std::wstring& name, const std::wstring& url);
bool DbDeleteRadioFavorite(int id);
// Numbers the favourites 1, 2, 3 ... in the order of the vector (only their ids are read).
bool DbSaveRadioOrder(const std::vector<RadioFavorite>& favorites);
bool DbResetRadioOrder();

// -1 also when the feed URL is already subscribed.
int DbAddPodcastSubscription(const std::wstring& name, const std::wstring& feedUrl, const std::wstring& imageUrl);
std::vector<PodcastSubscription> DbLoadPodcastSubscriptions();
// Sets the subscription's last update time to now.
bool DbTouchPodcastSubscription(int id);
bool DbDeletePodcastSubscription(int id);
bool DbSavePodcastOrder(const std::vector<PodcastSubscription>& subscriptions);
bool DbResetPodcastOrder();

// A new event has never run (last run 0). Adding and updating keep the time of day of
// scheduledTime as the event's wall-clock time, and its day of the month as the event's own;
// an update that leaves the scheduled time as it was keeps the day stored before (a monthly
// event on the 31st due on 28 February stays on the 31st).
int DbAddScheduledEvent(const std::wstring& name, ScheduleAction action, ScheduleSource sourceType,
    const std::wstring& sourcePath, int radioStationId, std::int64_t scheduledTime, RepeatType repeatType,
    bool enabled, int duration, StopAction stopAction);
// By scheduled time, with list texts ("[On] News - Record @ 2024-05-01 07:00 (Daily) [30 min]").
std::vector<ScheduledEvent> DbLoadScheduledEvents();
// The enabled events whose time has come by now and that have not run since it was set, by
// scheduled time, without list texts.
std::vector<ScheduledEvent> DbLoadDueScheduledEvents(std::int64_t now);
// Sets everything but the last run time.
bool DbUpdateScheduledEvent(int id, const std::wstring& name, ScheduleAction action, ScheduleSource sourceType,
    const std::wstring& sourcePath, int radioStationId, std::int64_t scheduledTime, RepeatType repeatType,
    bool enabled, int duration, StopAction stopAction);
bool DbSetScheduledEventEnabled(int id, bool enabled);
bool DbSetScheduledEventLastRun(int id, std::int64_t time);
bool DbSetScheduledEventTime(int id, std::int64_t time);
bool DbDeleteScheduledEvent(int id);

// Adds a title announced by a stream unless it is empty or equals the newest one (exactly), then
// keeps the newest 100.
void DbAddSongHistory(const std::wstring& title);
// The newest 100, newest first.
std::vector<SongHistoryEntry> DbLoadSongHistory();
void DbClearSongHistory();

// The address each downloaded episode's file came from, by the file's full path (compared
// exactly): the file records it too, but not where the file system keeps no extended attributes
// (vfat and exFAT drives, many network mounts). A later download to the same path replaces it.
bool DbSaveEpisodeFile(const std::wstring& path, const std::wstring& url);
// The address stored for the file at path; empty when none is.
std::wstring DbEpisodeFileOrigin(const std::wstring& path);
