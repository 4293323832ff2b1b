// The running instance's side of the hand-over and the global hotkeys, inside the test process:
// both end in the main window's own queue.
#include "WindowTestSupport.h"

#include "core/AppSettings.h"
#include "playback/Playlist.h"
#include "resources/CommandIds.h"
#include "shell/CommandDispatch.h"
#include "shell/GlobalHotkeys.h"
#include "shell/HandOver.h"
#include "shell/MainWindow.h"
#include "platform/audio/AudioLibrary.h"
#include "playback/MediaOpen.h"
#include "playback/PathExpansion.h"
#include "playback/PlayTrack.h"
#include "tests/support/MountRights.h"
#include "tests/support/RunProcess.h"
#include "tests/support/StallingFiles.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace {

std::wstring Wide(const std::filesystem::path& path)
{
    return path.wstring();
}

GtkWidget* VisibleMessageBox()
{
    GtkWidget* found = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* node = toplevels; node != nullptr; node = node->next) {
        if (GTK_IS_MESSAGE_DIALOG(node->data) && gtk_widget_get_visible(GTK_WIDGET(node->data)))
            found = GTK_WIDGET(node->data);
    }
    g_list_free(toplevels);
    return found;
}

struct BatchCase {
    const char* name;
    bool disableBatchDelay;
    bool seeded; // the first start's command line filled the playlist
    bool joins;  // the records join that playlist instead of replacing it as one batch
};

void PrintTo(const BatchCase& c, std::ostream* out)
{
    *out << c.name;
}

class HandOverReceiver : public testing::TestWithParam<BatchCase> {
protected:
    void SetUp() override
    {
        Playlist.clear();
        DisableBatchDelay = GetParam().disableBatchDelay;
        for (const char* name : {"first.flac", "a.flac", "b.ogg", "c.mp3"})
            WriteFileBytes(files_ / name, "x");
    }
    void TearDown() override
    {
        DisableBatchDelay = false;
        Playlist.clear();
    }
    TempFolder files_;
};

// Records with another dwData and paths that do not exist are ignored. The others join the first
// start's playlist while the window is younger than the batch delay; else they form one batch
// that replaces the playlist when the timer fires.
TEST_P(HandOverReceiver, TakesTheValidRecords)
{
    const BatchCase& c = GetParam();
    OpenWindow open([&] {
        if (c.seeded)
            Playlist = {Wide(files_ / "first.flac")};
        OnCopyDataHandOver(1, Wide(files_ / "a.flac"), CurrentTick());
        OnCopyDataHandOver(3, Wide(files_ / "c.mp3"), CurrentTick());
        OnCopyDataHandOver(2, Wide(files_ / "missing.mp3"), CurrentTick());
        OnCopyDataHandOver(2, Wide(files_ / "b.ogg"), CurrentTick());
        OnCopyDataHandOver(0, Wide(files_ / "c.mp3"), CurrentTick());
        if (c.joins) {
            EXPECT_LT(CurrentTick() - MainWindowHandle->CreationTick(), 300u) << "handed over after the batch delay";
        }
    });
    const std::vector<std::wstring> handedOver = {Wide(files_ / "a.flac"), Wide(files_ / "b.ogg")};
    if (c.joins) {
        PumpFor(std::chrono::milliseconds(600));
        EXPECT_TRUE(PendingOpenList.empty());
        EXPECT_EQ(Playlist, (std::vector<std::wstring>{Wide(files_ / "first.flac"), handedOver[0], handedOver[1]}));
        return;
    }
    // Each file is tried off the window's thread: the tries have ended once no open is pending.
    ASSERT_TRUE(PumpUntil([] { return !PathExpansionPending() && PendingOpenList.empty() && !IsUrlOpenPending(); }));
    EXPECT_EQ(Playlist, handedOver);
    // Neither file decodes: both are tried and the index stays on the last one.
    EXPECT_EQ(CurrentTrackIndex, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, HandOverReceiver, testing::Values(
    BatchCase{"JoinTheFirstStartsList", false, true, true},
    BatchCase{"ReplaceAnEmptyList", false, false, false},
    BatchCase{"ReplaceTheListWithoutBatchDelay", true, true, false}),
    [](const testing::TestParamInfo<BatchCase>& info) { return std::string(info.param.name); });

// A handed-over folder whose listing a stalled share holds belongs to its start's batch: the
// batch waits for it, rather than play the paths before it and have it replace the list later.
TEST(HandOverFromAStalledShare, TheBatchWaitsForTheFolder)
{
    SKIP_WITHOUT_FUSE();
    TempFolder files;
    WriteFileBytes(files / "a.flac", "x");
    std::filesystem::create_directories(files / "share" / "album");
    WriteFileBytes(files / "share" / "album" / "1.wav", "x");
    StallingFolder share(files / "share", files / "mnt");
    ASSERT_EQ(share.StartError(), "");
    Playlist.clear();
    DisableBatchDelay = true;
    // Neither file decodes: a batch of one would say so in a box.
    const ModalDismisser boxes;
    OpenWindow open([&] {
        OnCopyDataHandOver(1, Wide(files / "a.flac"), CurrentTick());
        OnCopyDataHandOver(2, Wide(files / "mnt" / "album"), CurrentTick());
    });
    PumpFor(std::chrono::milliseconds(500));
    EXPECT_TRUE(PathExpansionPending()) << "the share did not hold the folder";
    share.Release();
    EXPECT_TRUE(PumpUntil([] { return !PathExpansionPending() && PendingOpenList.empty() && !IsUrlOpenPending(); }));
    DisableBatchDelay = false;
    EXPECT_EQ(Playlist, (std::vector<std::wstring>{Wide(files / "a.flac"), Wide(files / "mnt" / "album" / "1.wav")}));
    Playlist.clear();
}

struct HotkeyCase {
    int hotkeyId;
    int command; // 0: nothing is posted
};

// The media keys post the transport commands; a user binding posts its action's command.
TEST(GlobalHotkeyCommands, BecomePostedCommands)
{
    std::vector<int> seen;
    SetCommandObserver([&seen](int id, CommandArea) { seen.push_back(id); });
    HotkeyBindings = {{7, 2, 'X', 36}, {8, 2, 'Y', 99}};
    OpenWindow open;
    const HotkeyCase cases[] = {
        {HotkeyMediaPlayPause, IDM_PLAY_PAUSE}, {HotkeyMediaStop, IDM_STOP},
        {HotkeyMediaPrevious, IDM_PREV_TRACK}, {HotkeyMediaNext, IDM_NEXT_TRACK},
        {7, IDM_SHUFFLE}, {8, 0}, {9, 0},
    };
    for (const HotkeyCase& c : cases) {
        seen.clear();
        open.Window()->OnGlobalHotkey(c.hotkeyId);
        if (c.command != 0) {
            EXPECT_TRUE(PumpUntil([&seen] { return !seen.empty(); })) << c.hotkeyId;
            EXPECT_EQ(seen, std::vector<int>{c.command}) << c.hotkeyId;
        } else {
            PumpFor(std::chrono::milliseconds(100));
            EXPECT_TRUE(seen.empty()) << c.hotkeyId;
        }
    }
    if (Shuffle)
        DispatchCommand(IDM_SHUFFLE);
    HotkeyBindings.clear();
    SetCommandObserver({});
}

} // namespace

namespace {

// A hand-over that arrives while an open's message box is shown replaces the playlist; the
// interrupted open must not go on at the next index of the new list.
TEST(HandOverDuringABox, TheNewListStartsFromItsFirstItem)
{
    TempFolder files;
    WriteFileBytes(files / "corrupt.mp3", std::string(4000, '\x5a'));
    for (const char* name : {"a.wav", "b.wav"})
        RunOrFail({"sox", "-n", "-r", "8000", "-c", "1", (files / name).string(), "synth", "3", "sine", "440"});
    OpenWindow open;
    DisableBatchDelay = true;
    bool handedOver = false;
    wxTimer boxWatch;
    boxWatch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        GtkWidget* box = VisibleMessageBox();
        if (box == nullptr)
            return;
        if (!handedOver) {
            OnCopyDataHandOver(1, Wide(files / "a.wav"), CurrentTick());
            OnCopyDataHandOver(1, Wide(files / "b.wav"), CurrentTick());
            handedOver = true;
        } else if (!PathExpansionPending() && PendingOpenList.empty()) {
            gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
        }
    });
    boxWatch.Start(50);
    Playlist = {Wide(files / "corrupt.mp3")};
    PlayTrackAt(0, true);
    EXPECT_TRUE(PumpUntil([&] { return handedOver && PendingOpenList.empty() && !IsUrlOpenPending(); }));
    boxWatch.Stop();
    DisableBatchDelay = false;
    EXPECT_TRUE(handedOver);
    EXPECT_EQ(Playlist, (std::vector<std::wstring>{Wide(files / "a.wav"), Wide(files / "b.wav")}));
    EXPECT_EQ(CurrentTrackIndex, 0);
    EXPECT_EQ(BASS_ChannelIsActive(PlaybackStream), BASS_ACTIVE_PLAYING);
    Playlist.clear();
}

} // namespace
