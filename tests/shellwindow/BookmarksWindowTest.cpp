// The Bookmarks dialog opened with Ctrl+M's command and driven by keys alone: the playing file's
// bookmarks or all of them, newest first; Enter jumps (the position is measured), Delete removes.
#include "DialogScript.h"
#include "WindowTestSupport.h"

#include "core/Database.h"
#include "core/Translation.h"
#include "playback/MediaOpen.h"
#include "playback/PlayTrack.h"
#include "playback/Playlist.h"
#include "platform/system/TextHelpers.h"
#include "resources/CommandIds.h"
#include "shell/CommandDispatch.h"
#include "tests/support/RunProcess.h"

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/listbox.h>

namespace {

class BookmarksWindow : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterTranslations();
        SetLanguage("en");
        for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
            const std::string path = (folder_ / name).string();
            RunOrFail({"sox", "-n", "-r", "8000", "-c", "1", path, "synth", "120", "sine", "440"});
            paths_.push_back(Utf8ToWide(path));
        }
    }
    void TearDown() override
    {
        window_.CloseAndWait();
        Playlist.clear();
        CurrentTrackIndex = -1;
    }
    // "filter|line texts" of the open dialog.
    static std::string Shown(DialogScript& script)
    {
        auto* filter = dynamic_cast<wxChoice*>(script.Dialog()->FindWindow(812));
        auto* list = dynamic_cast<wxListBox*>(script.Dialog()->FindWindow(811));
        std::string state = filter->GetStringSelection().utf8_string() + "|";
        for (unsigned int i = 0; i < list->GetCount(); ++i)
            state += list->GetString(i).utf8_string() + (list->IsSelected(static_cast<int>(i)) ? "*;" : ";");
        return state;
    }

    TempFolder folder_;
    // A database of the test's own: tests of this suite run side by side, and "All bookmarks"
    // would list the others'.
    OpenWindow window_{[this] {
        DbClose();
        ASSERT_TRUE(DbOpen((folder_ / "library.db").wstring()));
    }};
    std::vector<std::wstring> paths_; // a, b, c
};

TEST_F(BookmarksWindow, EnterOnTheCurrentFilesBookmarkOnlySeeks)
{
    DbAddBookmark(paths_[0], 30);
    DbAddBookmark(paths_[1], 10);
    DbAddBookmark(paths_[0], 65);
    ReplacePlaylistAndPlay({paths_[0], paths_[2]}, 0, true);
    ASSERT_TRUE(PumpUntilOpened());
    std::string shown;
    DialogScript script;
    script.WaitForDialog("Bookmarks").Then([&] { shown = Shown(script); }).Keys({"Down", "Return"});
    ASSERT_TRUE(DispatchCommand(IDM_BOOKMARKS));
    ASSERT_TRUE(script.Finished());
    EXPECT_EQ(shown, "Current file|a.wav @ 1:05*;a.wav @ 0:30;");
    EXPECT_EQ(Playlist, (std::vector<std::wstring>{paths_[0], paths_[2]}));
    EXPECT_EQ(CurrentTrackIndex, 0);
    EXPECT_NEAR(GetPlaybackPosition(), 30, 2);
}

TEST_F(BookmarksWindow, DeletingAndJumpingToOtherFiles)
{
    DbAddBookmark(paths_[0], 30);
    DbAddBookmark(paths_[1], 10);
    DbAddBookmark(paths_[2], 50);
    DbAddBookmark(paths_[0], 65);
    ReplacePlaylistAndPlay({paths_[0], paths_[2]}, 0, true);
    ASSERT_TRUE(PumpUntilOpened());
    std::string afterDelete, all;
    DialogScript first;
    first.WaitForDialog("Bookmarks")
        .Keys({"Delete"})
        .Then([&] { afterDelete = Shown(first); })
        .Keys({"alt+s", "Down"})
        .WaitUntil([&] { return first.Dialog()->FindFocus() == first.Dialog()->FindWindow(811); })
        .Then([&] { all = Shown(first); })
        .Keys({"Return"});
    ASSERT_TRUE(DispatchCommand(IDM_BOOKMARKS));
    ASSERT_TRUE(first.Finished());
    ASSERT_TRUE(PumpUntilOpened());
    EXPECT_EQ(afterDelete, "Current file|a.wav @ 0:30*;");
    EXPECT_EQ(all, "All bookmarks|c.wav @ 0:50*;b.wav @ 0:10;a.wav @ 0:30;");
    EXPECT_EQ(DbLoadBookmarks().size(), 3u);
    // c.wav is in the playlist: that item plays from the bookmark.
    EXPECT_EQ(Playlist, (std::vector<std::wstring>{paths_[0], paths_[2]}));
    EXPECT_EQ(CurrentTrackIndex, 1);
    EXPECT_NEAR(GetPlaybackPosition(), 50, 2);

    DialogScript second;
    second.WaitForDialog("Bookmarks")
        .Keys({"alt+s", "Down"})
        .WaitUntil([&] { return second.Dialog()->FindFocus() == second.Dialog()->FindWindow(811); })
        .Keys({"Down", "Return"});
    ASSERT_TRUE(DispatchCommand(IDM_BOOKMARKS));
    ASSERT_TRUE(second.Finished());
    ASSERT_TRUE(PumpUntilOpened());
    // b.wav is not in the playlist: it becomes the playlist.
    EXPECT_EQ(Playlist, (std::vector<std::wstring>{paths_[1]}));
    EXPECT_EQ(CurrentTrackIndex, 0);
    EXPECT_NEAR(GetPlaybackPosition(), 10, 2);
}

TEST_F(BookmarksWindow, WithNothingPlayingAllAreShownAndTheCurrentFileHasNone)
{
    DbAddBookmark(paths_[1], 10);
    std::string opened, current;
    DialogScript script;
    script.WaitForDialog("Bookmarks")
        .Then([&] { opened = Shown(script); })
        .Keys({"alt+s", "Up"})
        .WaitUntil([&] { return Shown(script).starts_with("Current file"); })
        .Then([&] { current = Shown(script); })
        .Keys({"Escape"});
    ASSERT_TRUE(DispatchCommand(IDM_BOOKMARKS));
    ASSERT_TRUE(script.Finished());
    EXPECT_EQ(opened, "All bookmarks|b.wav @ 0:10*;");
    EXPECT_EQ(current, "Current file|");
    EXPECT_TRUE(Playlist.empty());
}

// A list longer than the dialog takes in at once opens on its first line too: Enter jumps there.
TEST_F(BookmarksWindow, ALongListOpensOnItsNewestBookmark)
{
    constexpr unsigned count = 20000;
    AddBookmarks((folder_ / "library.db").string(), paths_[1], 10, count - 1);
    AddBookmarks((folder_ / "library.db").string(), paths_[1], 100, 1);
    int selected = -2;
    DialogScript script;
    script.WaitForDialog("Bookmarks")
        .WaitUntil([&] { return dynamic_cast<wxListBox*>(script.Dialog()->FindWindow(811))->GetCount() == count; })
        .Then([&] {
            selected = dynamic_cast<wxListBox*>(script.Dialog()->FindWindow(811))->GetSelection();
            // Enter on a list with nothing selected would leave the dialog open.
            if (selected != 0)
                script.Dialog()->EndModal(wxID_CANCEL);
        })
        .Keys({"Return"});
    ASSERT_TRUE(DispatchCommand(IDM_BOOKMARKS));
    EXPECT_EQ(selected, 0);
    ASSERT_TRUE(script.Finished());
    ASSERT_TRUE(PumpUntilOpened());
    EXPECT_EQ(Playlist, (std::vector<std::wstring>{paths_[1]}));
    EXPECT_NEAR(GetPlaybackPosition(), 100, 2);
}

} // namespace
