/*
 * Exercises the program's database calls against a real file: each fixture test opens a fresh
 * file, drives one group of calls (file positions, bookmarks, radio favourites, podcast
 * subscriptions, scheduled events, episode files, song history) and checks the results through the
 * calls' own loaders and through a second, raw SQLite connection. The raw connection also reaches
 * states the calls alone cannot, such as fixed creation times or triggers that refuse an update.
 * The closed-database test runs every call with no connection open and checks each failure value.
 */
#include "tests/core/DatabaseTestFixture.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// Whole seconds since the epoch; checks against it allow a margin because a call and its check may
// fall in different seconds.
std::int64_t Now()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

// Works for any record type with a name field, so a listing's order can be compared with a Names
// literal in one EXPECT_EQ.
template <typename Record>
std::vector<std::wstring> NamesOf(const std::vector<Record>& records)
{
    std::vector<std::wstring> names;
    for (const Record& record : records)
        names.push_back(record.name);
    return names;
}

using Names = std::vector<std::wstring>;

// Every event made here is a one-off play of a file named after it, with station 0, duration 0 and
// StopActionBoth, so tests differ only in name, time and enabled flag; returns the new id, or -1
// when the add fails.
int AddEvent(const std::wstring& name, std::int64_t scheduledTime, bool enabled = true)
{
    return DbAddScheduledEvent(name, ScheduleActionPlay, ScheduleSourceFile, L"/music/" + name + L".mp3", 0,
        scheduledTime, RepeatTypeOnce, enabled, 0, StopActionBoth);
}

// Each call gets arguments that would succeed on an open database, so a failure can only come from
// having no connection: 0 for a position, -1 for a new id, false for a change, an empty list or
// empty string for a load. The void calls are checked only later, through the raw row count.
void ExpectEveryOperationFails()
{
    EXPECT_EQ(DbGetFilePosition(L"/a.mp3"), 0);
    DbSaveFilePosition(L"/a.mp3", 5);
    EXPECT_EQ(DbAddBookmark(L"/a.mp3", 5), -1);
    EXPECT_TRUE(DbLoadBookmarks().empty());
    EXPECT_FALSE(DbDeleteBookmark(1));
    EXPECT_EQ(DbAddRadioFavorite(L"n", L"http://u/"), -1);
    EXPECT_TRUE(DbLoadRadioFavorites().empty());
    EXPECT_FALSE(DbUpdateRadioFavorite(1, L"n", L"http://u/"));
    EXPECT_FALSE(DbDeleteRadioFavorite(1));
    // A one-element list, so the save has something to write and fails only for the closed
    // connection.
    EXPECT_FALSE(DbSaveRadioOrder({ RadioFavorite {} }));
    EXPECT_FALSE(DbResetRadioOrder());
    EXPECT_EQ(DbAddPodcastSubscription(L"n", L"http://f/", L""), -1);
    EXPECT_TRUE(DbLoadPodcastSubscriptions().empty());
    EXPECT_FALSE(DbTouchPodcastSubscription(1));
    EXPECT_FALSE(DbDeletePodcastSubscription(1));
    EXPECT_FALSE(DbSavePodcastOrder({ PodcastSubscription {} }));
    EXPECT_FALSE(DbResetPodcastOrder());
    EXPECT_EQ(AddEvent(L"e", 1), -1);
    EXPECT_TRUE(DbLoadScheduledEvents().empty());
    EXPECT_TRUE(DbLoadDueScheduledEvents(Now()).empty());
    EXPECT_FALSE(DbUpdateScheduledEvent(1, L"e", ScheduleActionPlay, ScheduleSourceFile, L"/e", 0, 1, RepeatTypeOnce,
        true, 0, StopActionBoth));
    EXPECT_FALSE(DbSetScheduledEventEnabled(1, false));
    EXPECT_FALSE(DbSetScheduledEventLastRun(1, 1));
    EXPECT_FALSE(DbSetScheduledEventTime(1, 1));
    EXPECT_FALSE(DbDeleteScheduledEvent(1));
    DbAddSongHistory(L"Title");
    EXPECT_TRUE(DbLoadSongHistory().empty());
    DbClearSongHistory();
    EXPECT_FALSE(DbSaveEpisodeFile(L"/d/e.mp3", L"http://f/e.mp3"));
    EXPECT_EQ(DbEpisodeFileOrigin(L"/d/e.mp3"), L"");
}

} // namespace

TEST(DatabaseClosed, EveryOperationReturnsItsFailureValueBeforeOpenAndAfterClose)
{
    // Closing first drops any connection an earlier test left open, so the first pass really runs
    // before any open.
    DbClose();
    ExpectEveryOperationFails();

    TempFolder folder;
    const auto file = folder / "Larkspindle.db";
    ASSERT_TRUE(DbOpen(file.wstring()));
    DbClose();
    // Closing an already closed database must be harmless and leave every call failing the same
    // way.
    DbClose();
    ExpectEveryOperationFails();

    // Nothing of the closed calls reached the file.
    RawDatabase raw(file);
    // The sum of both tables' rows; anything but 0 means a void call wrote while closed.
    EXPECT_EQ(raw.Query("SELECT (SELECT COUNT(*) FROM file_positions) + (SELECT COUNT(*) FROM song_history)"), "0");
}

// Paths are matched exactly: saving the same path twice keeps one row with the later value, and a
// path differing only in the case of one letter finds nothing, so the two distinct paths leave 2
// rows. The quotes in the address show texts are stored as given.
TEST_F(OpenDatabase, FilePositionsKeepOneRowPerExactPath)
{
    EXPECT_EQ(DbGetFilePosition(L"/music/never.mp3"), 0);
    const std::int64_t before = Now();
    DbSaveFilePosition(L"/music/Caf\u00e9 \u266b.mp3", 10.25);
    DbSaveFilePosition(L"/music/Caf\u00e9 \u266b.mp3", 99.75);
    DbSaveFilePosition(L"http://radio.example/live?x='1'", 7);

    EXPECT_DOUBLE_EQ(DbGetFilePosition(L"/music/Caf\u00e9 \u266b.mp3"), 99.75);
    EXPECT_EQ(DbGetFilePosition(L"/music/caf\u00e9 \u266b.mp3"), 0);
    EXPECT_DOUBLE_EQ(DbGetFilePosition(L"http://radio.example/live?x='1'"), 7);
    RawDatabase raw = Raw();
    EXPECT_EQ(raw.Query("SELECT COUNT(*) FROM file_positions"), "2");
    // before is taken ahead of the saves, so every row's last_updated must be at or after it.
    EXPECT_GE(std::stoll(raw.Query("SELECT MIN(last_updated) FROM file_positions")), before);
}

TEST_F(OpenDatabase, BookmarksListNewestFirstWithTheirDisplayTexts)
{
    const int first = DbAddBookmark(L"/home/user/music/a.mp3", 3725.9);
    const int second = DbAddBookmark(L"http://radio.example/stream/live.mp3", 59.5);
    const int third = DbAddBookmark(L"C:\\Music\\b.ogg", 0);
    ASSERT_GT(first, 0);
    EXPECT_GT(second, first);
    EXPECT_GT(third, second);
    // The first two made in the same second, the third long ago.
    Raw().Exec("UPDATE bookmarks SET created = 2000000000; UPDATE bookmarks SET created = 1000 WHERE id = "
        + std::to_string(third));

    const std::vector<Bookmark> bookmarks = DbLoadBookmarks();
    ASSERT_EQ(bookmarks.size(), 3u);
    EXPECT_EQ(bookmarks[0].id, second);
    // A stream address is shown whole, while a file shows only its name after the last / or \;
    // positions are cut to whole seconds, 59.5 giving 0:59 and 3725.9 giving 1:02:05.
    EXPECT_EQ(bookmarks[0].displayText, L"http://radio.example/stream/live.mp3 @ 0:59");
    EXPECT_EQ(bookmarks[1].id, first);
    EXPECT_EQ(bookmarks[1].path, L"/home/user/music/a.mp3");
    EXPECT_DOUBLE_EQ(bookmarks[1].position, 3725.9);
    EXPECT_EQ(bookmarks[1].created, 2000000000);
    EXPECT_EQ(bookmarks[1].displayText, L"a.mp3 @ 1:02:05");
    EXPECT_EQ(bookmarks[2].displayText, L"b.ogg @ 0:00");

    EXPECT_TRUE(DbDeleteBookmark(first));
    // Deleting an id that no longer exists still returns true.
    EXPECT_TRUE(DbDeleteBookmark(first));
    EXPECT_EQ(DbLoadBookmarks().size(), 2u);
}

// Unplaced favourites have sort order 0 and list by name regardless of case (alpha, Beta, gamma).
// Saving an order numbers the rows 1, 2, 3 in the given order; a later add takes one past the
// highest, 4, so it goes last though its name sorts first; resetting returns to name order.
TEST_F(OpenDatabase, FavouritesListByNameUntilPlacedThenNewOnesGoLast)
{
    for (const wchar_t* name : { L"gamma", L"alpha", L"Beta" })
        ASSERT_GT(DbAddRadioFavorite(name, std::wstring(L"http://") + name + L"/"), 0);
    std::vector<RadioFavorite> favorites = DbLoadRadioFavorites();
    EXPECT_EQ(NamesOf(favorites), (Names { L"alpha", L"Beta", L"gamma" }));
    for (const RadioFavorite& favorite : favorites)
        EXPECT_EQ(favorite.sortOrder, 0);

    ASSERT_TRUE(DbSaveRadioOrder({ favorites[2], favorites[0], favorites[1] }));
    favorites = DbLoadRadioFavorites();
    EXPECT_EQ(NamesOf(favorites), (Names { L"gamma", L"alpha", L"Beta" }));
    EXPECT_EQ(favorites[2].sortOrder, 3);

    const int fourth = DbAddRadioFavorite(L"aardvark", L"http://aardvark/");
    favorites = DbLoadRadioFavorites();
    EXPECT_EQ(NamesOf(favorites), (Names { L"gamma", L"alpha", L"Beta", L"aardvark" }));
    EXPECT_EQ(favorites[3].sortOrder, 4);
    EXPECT_EQ(favorites[3].id, fourth);

    ASSERT_TRUE(DbResetRadioOrder());
    EXPECT_EQ(NamesOf(DbLoadRadioFavorites()), (Names { L"aardvark", L"alpha", L"Beta", L"gamma" }));
}

// A row that cannot be written part-way through (here a trigger refuses it) leaves the order the
// lists had before, not a half-renumbered one.
TEST_F(OpenDatabase, AnOrderThatCannotBeSavedWholeLeavesTheOldOne)
{
    // The triggers abort the update that would give a row sort order 3, the last of the three,
    // after the first two rows were already given 1 and 2; the later "0,0,0" shows those two were
    // undone as well.
    for (const wchar_t* name : { L"alpha", L"beta", L"gamma" }) {
        ASSERT_GT(DbAddRadioFavorite(name, std::wstring(L"http://") + name + L"/"), 0);
        ASSERT_GT(DbAddPodcastSubscription(name, std::wstring(L"http://") + name + L"/feed", L""), 0);
    }
    Raw().Exec("CREATE TRIGGER refuse_radio BEFORE UPDATE OF sort_order ON radio_favorites WHEN NEW.sort_order = 3 "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    Raw().Exec("CREATE TRIGGER refuse_podcast BEFORE UPDATE OF sort_order ON podcast_subscriptions "
               "WHEN NEW.sort_order = 3 BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const std::vector<RadioFavorite> favorites = DbLoadRadioFavorites();
    EXPECT_FALSE(DbSaveRadioOrder({ favorites[2], favorites[1], favorites[0] }));
    const std::vector<PodcastSubscription> subscriptions = DbLoadPodcastSubscriptions();
    EXPECT_FALSE(DbSavePodcastOrder({ subscriptions[2], subscriptions[1], subscriptions[0] }));

    EXPECT_EQ(Raw().Query("SELECT group_concat(sort_order) FROM radio_favorites"), "0,0,0");
    EXPECT_EQ(Raw().Query("SELECT group_concat(sort_order) FROM podcast_subscriptions"), "0,0,0");
    // The failed save left no transaction open: the next write goes through.
    EXPECT_GT(DbAddRadioFavorite(L"delta", L"http://delta/"), 0);
    EXPECT_EQ(DbLoadRadioFavorites().size(), 4u);
}

TEST_F(OpenDatabase, FavouritesUpdateAndDeleteByIdWithTextsKeptAsGiven)
{
    const int id = DbAddRadioFavorite(L"Old", L"http://old/");
    // Quotes and SQL text must come back verbatim while the table survives.
    const std::wstring name = L"O'Brien\"; DROP TABLE radio_favorites; --";
    const std::int64_t before = Now();
    ASSERT_TRUE(DbUpdateRadioFavorite(id, name, L"http://new/\u00e9"));
    // An update of an id that does not exist still returns true and adds no row, so the list keeps
    // its single favourite.
    EXPECT_TRUE(DbUpdateRadioFavorite(id + 100, L"nobody", L"http://nobody/"));

    std::vector<RadioFavorite> favorites = DbLoadRadioFavorites();
    ASSERT_EQ(favorites.size(), 1u);
    EXPECT_EQ(favorites[0].id, id);
    EXPECT_EQ(favorites[0].name, name);
    EXPECT_EQ(favorites[0].url, L"http://new/\u00e9");
    // created keeps the time of the add, before before, and the update leaves it alone; the 60
    // second window allows for a slow run.
    EXPECT_LE(favorites[0].created, before);
    EXPECT_GT(favorites[0].created, before - 60);

    EXPECT_TRUE(DbDeleteRadioFavorite(id));
    EXPECT_TRUE(DbLoadRadioFavorites().empty());
}

// The feed address is unique: a second add with the same feed returns -1 whatever its name, and
// deleting the subscription frees the address for a new add. Ordering follows the favourites'
// rules, including a new subscription going last after a saved order.
TEST_F(OpenDatabase, SubscriptionsAreUniqueByFeedAndFollowTheSameOrderRules)
{
    const int news = DbAddPodcastSubscription(L"news", L"http://feeds/news", L"http://img/news.png");
    const int arts = DbAddPodcastSubscription(L"Arts", L"http://feeds/arts", L"");
    ASSERT_GT(news, 0);
    ASSERT_GT(arts, 0);
    EXPECT_EQ(DbAddPodcastSubscription(L"news again", L"http://feeds/news", L""), -1);
    std::vector<PodcastSubscription> subscriptions = DbLoadPodcastSubscriptions();
    EXPECT_EQ(NamesOf(subscriptions), (Names { L"Arts", L"news" }));
    EXPECT_EQ(subscriptions[1].imageUrl, L"http://img/news.png");
    EXPECT_EQ(subscriptions[1].feedUrl, L"http://feeds/news");

    ASSERT_TRUE(DbSavePodcastOrder({ subscriptions[1], subscriptions[0] }));
    ASSERT_GT(DbAddPodcastSubscription(L"Agriculture", L"http://feeds/agri", L""), 0);
    EXPECT_EQ(NamesOf(DbLoadPodcastSubscriptions()), (Names { L"news", L"Arts", L"Agriculture" }));
    ASSERT_TRUE(DbResetPodcastOrder());
    EXPECT_EQ(NamesOf(DbLoadPodcastSubscriptions()), (Names { L"Agriculture", L"Arts", L"news" }));

    // Every row is set back to 5 first, so afterwards only the touched subscription can reach
    // before.
    Raw().Exec("UPDATE podcast_subscriptions SET last_updated = 5");
    const std::int64_t before = Now();
    ASSERT_TRUE(DbTouchPodcastSubscription(arts));
    for (const PodcastSubscription& subscription : DbLoadPodcastSubscriptions())
        EXPECT_EQ(subscription.lastUpdated >= before, subscription.id == arts) << subscription.feedUrl.c_str();

    EXPECT_TRUE(DbDeletePodcastSubscription(news));
    EXPECT_EQ(NamesOf(DbLoadPodcastSubscriptions()), (Names { L"Agriculture", L"Arts" }));
    EXPECT_GT(DbAddPodcastSubscription(L"news", L"http://feeds/news", L""), 0);
}

TEST_F(OpenDatabase, ScheduledEventsRoundTripAndListWithTheirTexts)
{
    // List texts show local time, so fixing TZ at UTC makes the rendered hour and minute those of
    // the UTC timestamp.
    ScopedEnvironment utc("TZ", "UTC");
    const std::int64_t may1At7 = 1714546800; // 2024-05-01 07:00 UTC
    const int news = DbAddScheduledEvent(L"News", ScheduleActionRecord, ScheduleSourceRadio, L"http://radio/news", 12,
        may1At7, RepeatTypeDaily, true, 30, StopActionRecordingOnly);
    // An action of 7 and a repeat of 9 are stored as they are and listed as "Unknown".
    const int odd = DbAddScheduledEvent(L"Odd", static_cast<ScheduleAction>(7), ScheduleSourceFile, L"/music/odd.mp3", 0,
        may1At7 - 60, static_cast<RepeatType>(9), false, 0, StopActionBoth);
    ASSERT_GT(news, 0);
    ASSERT_GT(odd, 0);

    std::vector<ScheduledEvent> events = DbLoadScheduledEvents();
    ASSERT_EQ(events.size(), 2u);
    // Events list by scheduled time, so Odd, a minute earlier, comes first; "[N min]" appears only
    // when the duration is not 0.
    EXPECT_EQ(events[0].listText, L"[Off] Odd - Unknown @ 2024-05-01 06:59 (Unknown)");
    const ScheduledEvent& event = events[1];
    EXPECT_EQ(event.listText, L"[On] News - Record @ 2024-05-01 07:00 (Daily) [30 min]");
    EXPECT_EQ(event.id, news);
    EXPECT_EQ(event.action, ScheduleActionRecord);
    EXPECT_EQ(event.sourceType, ScheduleSourceRadio);
    EXPECT_EQ(event.sourcePath, L"http://radio/news");
    EXPECT_EQ(event.radioStationId, 12);
    EXPECT_EQ(event.scheduledTime, may1At7);
    EXPECT_EQ(event.repeatType, RepeatTypeDaily);
    EXPECT_TRUE(event.enabled);
    EXPECT_EQ(event.lastRun, 0);
    EXPECT_EQ(event.duration, 30);
    EXPECT_EQ(event.stopAction, StopActionRecordingOnly);

    ASSERT_TRUE(DbSetScheduledEventLastRun(news, 1234));
    // The update rewrites every field it is given but not the last run, which keeps 1234.
    ASSERT_TRUE(DbUpdateScheduledEvent(news, L"Late news", ScheduleActionPlayRecord, ScheduleSourceFile,
        L"/music/news.mp3", 0, may1At7 + 3600, RepeatTypeWeekends, false, 0, StopActionPlaybackOnly));
    ASSERT_TRUE(DbSetScheduledEventEnabled(odd, true));
    ASSERT_TRUE(DbSetScheduledEventTime(odd, may1At7 + 7200));
    events = DbLoadScheduledEvents();
    ASSERT_EQ(events.size(), 2u);
    // Moving the times to 08:00 and 09:00 reverses the order of the two events.
    EXPECT_EQ(events[0].listText, L"[Off] Late news - Play+Record @ 2024-05-01 08:00 (Weekends)");
    EXPECT_EQ(events[0].lastRun, 1234);
    EXPECT_EQ(events[0].stopAction, StopActionPlaybackOnly);
    EXPECT_EQ(events[1].listText, L"[On] Odd - Unknown @ 2024-05-01 09:00 (Unknown)");

    EXPECT_TRUE(DbDeleteScheduledEvent(news));
    EXPECT_TRUE(DbDeleteScheduledEvent(news));
    EXPECT_EQ(DbLoadScheduledEvents().size(), 1u);
}

// An event is due when it is enabled, its time is not after now and its last run is before its
// time; "ran already" has last run equal to its time, so it is left out. Due events come earliest
// first and carry no list text.
TEST_F(OpenDatabase, DueEventsAreEnabledPastAndNotYetRunSinceTheirTime)
{
    const std::int64_t now = Now();
    const int later = AddEvent(L"later", now - 60);
    const int earlier = AddEvent(L"earlier", now - 120);
    AddEvent(L"disabled", now - 60, false);
    AddEvent(L"future", now + 3600);
    const int ranAlready = AddEvent(L"ran already", now - 60);
    ASSERT_TRUE(DbSetScheduledEventLastRun(ranAlready, now - 60));

    std::vector<ScheduledEvent> due = DbLoadDueScheduledEvents(Now());
    EXPECT_EQ(NamesOf(due), (Names { L"earlier", L"later" }));
    EXPECT_EQ(due[0].listText, L"");

    ASSERT_TRUE(DbSetScheduledEventLastRun(earlier, Now()));
    EXPECT_EQ(NamesOf(DbLoadDueScheduledEvents(Now())), (Names { L"later" }));
    // Moving a run event's time past its last run makes it due again once that time comes.
    ASSERT_TRUE(DbSetScheduledEventLastRun(later, now - 60));
    ASSERT_TRUE(DbSetScheduledEventTime(ranAlready, now - 30));
    EXPECT_EQ(NamesOf(DbLoadDueScheduledEvents(Now())), (Names { L"ran already" }));
}

// Each exact path keeps one row and a later save replaces its address; a path differing only in
// case finds nothing, so the two paths give 2 rows.
TEST_F(OpenDatabase, EpisodeFilesKeepTheAddressOfTheLastDownloadToEachExactPath)
{
    EXPECT_EQ(DbEpisodeFileOrigin(L"/d/Bonus.mp3"), L"");
    EXPECT_TRUE(DbSaveEpisodeFile(L"/d/Bonus.mp3", L"http://f/1.mp3"));
    EXPECT_TRUE(DbSaveEpisodeFile(L"/d/Bonus (2).mp3", L"http://f/2.mp3?a='b'"));
    EXPECT_TRUE(DbSaveEpisodeFile(L"/d/Bonus.mp3", L"http://f/3.mp3"));
    EXPECT_EQ(DbEpisodeFileOrigin(L"/d/Bonus.mp3"), L"http://f/3.mp3");
    EXPECT_EQ(DbEpisodeFileOrigin(L"/d/Bonus (2).mp3"), L"http://f/2.mp3?a='b'");
    EXPECT_EQ(DbEpisodeFileOrigin(L"/d/bonus.mp3"), L"");
    EXPECT_EQ(Raw().Query("SELECT COUNT(*) FROM episode_files"), "2");
}

// A title equal to the newest one is skipped and an empty title is not stored, so of the six calls
// A, B, A and a remain, newest first; a differs from A by case only and is kept.
TEST_F(OpenDatabase, SongHistorySkipsARepeatOfTheNewestTitleOnly)
{
    for (const wchar_t* title : { L"A", L"A", L"B", L"A", L"", L"a" })
        DbAddSongHistory(title);
    std::vector<SongHistoryEntry> history = DbLoadSongHistory();
    ASSERT_EQ(history.size(), 4u);
    EXPECT_EQ(history[0].title, L"a");
    EXPECT_EQ(history[1].title, L"A");
    EXPECT_EQ(history[2].title, L"B");
    EXPECT_EQ(history[3].title, L"A");
    EXPECT_GT(history[0].id, history[1].id);
    EXPECT_GT(history[0].timestamp, Now() - 60);
}

// Only the newest 100 are kept, so 150 adds leave Title 50 to Title 149. After clearing, Title 149
// is stored again because no newest title is left to repeat, and new ids still exceed the old
// newest one.
TEST_F(OpenDatabase, SongHistoryKeepsTheNewestHundredAndNeverReusesIds)
{
    for (int i = 0; i < 150; ++i)
        DbAddSongHistory(L"Title " + std::to_wstring(i));
    std::vector<SongHistoryEntry> history = DbLoadSongHistory();
    ASSERT_EQ(history.size(), 100u);
    EXPECT_EQ(history.front().title, L"Title 149");
    EXPECT_EQ(history.back().title, L"Title 50");
    EXPECT_EQ(Raw().Query("SELECT COUNT(*) FROM song_history"), "100");
    const int newestId = history.front().id;

    DbClearSongHistory();
    EXPECT_TRUE(DbLoadSongHistory().empty());
    // Cleared, so the last title is no longer the newest one.
    DbAddSongHistory(L"Title 149");
    DbAddSongHistory(L"After clearing");
    history = DbLoadSongHistory();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].title, L"After clearing");
    EXPECT_GT(history[1].id, newestId);
}
