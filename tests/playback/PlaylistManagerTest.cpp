// The playlist manager's edits: the lines it shows, removing, moving and pasting items with the
// playing item's index kept right, and saving the list as M3U.
#include "playback/Playlist.h"
#include "playback/PlaylistFiles.h"
#include "playback/PlaylistManager.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Each path is "/music/" followed by one letter, so character 7 is the item's letter, which
// Letters reads.
std::vector<std::wstring> Items(int count)
{
    std::vector<std::wstring> items;
    for (int i = 0; i < count; ++i)
        items.push_back(L"/music/" + std::wstring(1, static_cast<wchar_t>(L'a' + i)) + L".wav");
    return items;
}

class PlaylistEdits : public testing::Test {
protected:
    // Playlist and CurrentTrackIndex are globals shared by every test, so each test leaves them
    // empty with nothing playing.
    void TearDown() override
    {
        Playlist.clear();
        CurrentTrackIndex = -1;
    }
    void Start(int count, int playing)
    {
        Playlist = Items(count);
        CurrentTrackIndex = playing;
    }
    // The items by their letters, for short expectations.
    static std::wstring Letters()
    {
        std::wstring letters;
        for (const std::wstring& item : Playlist)
            letters += item[7];
        return letters;
    }
};

TEST_F(PlaylistEdits, LinesNumberFromOneAndShowTheLastPathSegment)
{
    // The expectations show the name taken after the last slash or backslash. An address that ends
    // in "/" therefore shows an empty name, and a 600-character name is cut to 511 characters.
    Playlist = {L"/music/one.flac", L"C:\\old\\two.mp3", L"plain", L"http://radio.example/live/", std::wstring(600, L'x')};
    EXPECT_EQ(PlaylistLine(0), L"1. one.flac");
    EXPECT_EQ(PlaylistLine(1), L"2. two.mp3");
    EXPECT_EQ(PlaylistLine(2), L"3. plain");
    EXPECT_EQ(PlaylistLine(3), L"4. ");
    EXPECT_EQ(PlaylistLine(4), L"5. " + std::wstring(511, L'x'));
}

TEST_F(PlaylistEdits, RemovingKeepsThePlayingIndexAndPlacesTheCaret)
{
    struct Case {
        int count, playing;
        std::vector<int> selection;
        std::wstring left;
        int playingAfter, caret;
    };
    const Case cases[] = {
        {5, 2, {2}, L"abde", -1, 2},        // the playing item goes, it keeps playing unlisted
        {6, 3, {1, 4}, L"acdf", 2, 1},      // lines 2 and 5 (counted from 1) while line 4 plays
        {5, 0, {3, 4}, L"abc", 0, 2},       // the last two: the caret on the new last line
        {1, 0, {0}, L"", -1, -1},
    };
    // Example case {6, 3, {1, 4}}: b and e go, d moves from index 3 to 2 because one removed item
    // was before it, and the caret lands on index 1, where the first removed item was.
    for (const Case& c : cases) {
        Start(c.count, c.playing);
        EXPECT_EQ(RemovePlaylistItems(c.selection), c.caret) << c.left.size();
        EXPECT_EQ(Letters(), c.left);
        EXPECT_EQ(CurrentTrackIndex, c.playingAfter) << c.left.size();
    }
}

TEST_F(PlaylistEdits, MovingSwapsOncePerItemAndThePlayingIndexFollowsItsItem)
{
    struct Case {
        bool up;
        int playing;
        std::vector<int> selection;
        std::wstring order;
        int playingAfter;
        std::vector<int> moved;
    };
    // Example case {true, 1, {2, 3}}: c and d each move up one place past b. b was playing at
    // index 1 and ends at 3, and the returned indices are the new places 1 and 2.
    const Case cases[] = {
        {true, 0, {2, 3}, L"acdbe", 0, {1, 2}},
        {true, 2, {2, 3}, L"acdbe", 1, {1, 2}},   // the playing item moved up with the selection
        {true, 1, {2, 3}, L"acdbe", 3, {1, 2}},   // the item it passed goes down below both
        {true, 2, {2}, L"acbde", 1, {1}},         // once, not back again
        {false, 2, {2}, L"abdce", 3, {3}},
        {false, 3, {2}, L"abdce", 2, {3}},
        {true, 0, {0, 1}, L"abcde", 0, {}},       // already at the top
        {false, 0, {4}, L"abcde", 0, {}},         // already at the bottom
        {true, 0, {}, L"abcde", 0, {}},
    };
    for (const Case& c : cases) {
        Start(5, c.playing);
        const std::vector<int> moved = c.up ? MovePlaylistItemsUp(c.selection) : MovePlaylistItemsDown(c.selection);
        EXPECT_EQ(Letters(), c.order);
        EXPECT_EQ(CurrentTrackIndex, c.playingAfter) << c.order;
        EXPECT_EQ(moved, c.moved) << c.order;
    }
}

TEST_F(PlaylistEdits, PastingInsertsAfterTheCaretAndMovesALaterPlayingItem)
{
    Start(5, 3);
    // The new items take indices 3 and 4 and the return value is 3. d was playing at index 3, so
    // it moves to 5 with its item.
    EXPECT_EQ(InsertPlaylistItems(3, {L"/new/x.wav", L"/new/y.wav"}), 3);
    EXPECT_EQ(Playlist[3], L"/new/x.wav");
    EXPECT_EQ(Playlist[4], L"/new/y.wav");
    EXPECT_EQ(CurrentTrackIndex, 5);
    EXPECT_EQ(Playlist[5], L"/music/d.wav");

    Start(5, 1);
    // The playing item at index 1 comes before the insertion point, so its index stays the same.
    InsertPlaylistItems(3, {L"/new/x.wav"});
    EXPECT_EQ(CurrentTrackIndex, 1);

    Playlist.clear();
    CurrentTrackIndex = -1;
    // On an empty list with nothing playing, the item goes to index 0 and CurrentTrackIndex stays
    // -1.
    EXPECT_EQ(InsertPlaylistItems(0, {L"/new/x.wav"}), 0);
    EXPECT_EQ(Playlist, (std::vector<std::wstring>{L"/new/x.wav"}));
    EXPECT_EQ(CurrentTrackIndex, -1);
}

TEST_F(PlaylistEdits, SavingWritesM3uAndAddsTheExtensionWhenNoneIsGiven)
{
    TempFolder folder;
    Start(3, 0);
    // A name without an extension is saved with ".m3u" added; the ".m3u8" name below is kept as
    // given.
    ASSERT_TRUE(SavePlaylistFile((folder / "mine").wstring()));
    EXPECT_EQ(ReadM3uPlaylist((folder / "mine.m3u").wstring()), Playlist);
    ASSERT_TRUE(SavePlaylistFile((folder / "other.m3u8").wstring()));
    EXPECT_TRUE(std::filesystem::exists(folder / "other.m3u8"));
    EXPECT_FALSE(SavePlaylistFile((folder / "no such folder" / "list.m3u").wstring()));
}

TEST_F(PlaylistEdits, TheFollowListenerHearsEveryNoticeUntilRemoved)
{
    int heard = 0;
    // Clearing the listener with an empty function stops the notices, so only the first two are
    // counted.
    SetPlaylistFollowListener([&] { ++heard; });
    NotifyPlaylistDialog();
    NotifyPlaylistDialog();
    SetPlaylistFollowListener({});
    NotifyPlaylistDialog();
    EXPECT_EQ(heard, 2);
}

} // namespace
