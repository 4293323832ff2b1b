// The main window while it plays: the status bar and the caption while playing, paused and
// stopped, and the transport commands sent through the same dispatcher as the menus, with real
// tones on the test's audio output.
#include "WindowTestSupport.h"

#include "core/AppSettings.h"
#include "core/RecentFiles.h"
#include "core/Translation.h"
#include "platform/audio/AudioLibrary.h"
#include "playback/MediaOpen.h"
#include "playback/Playlist.h"
#include "playback/PlayTrack.h"
#include "playback/TempoProcessor.h"
#include "resources/CommandIds.h"
#include "shell/CommandDispatch.h"
#include "shell/MainWindow.h"
#include "shell/StatusBar.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/regex.h>
#include <wx/statusbr.h>

namespace {

// Renders an 8-bit-free sine tone with sox: stereo, 44.1 kHz, 16-bit, at 6 dB below full scale,
// for the given number of seconds. Sox picks the container from the name's extension, so
// "tone.flac" and "tone.wav" hold the same sound in different formats. RunOrFail stops the test if
// sox fails.
std::wstring MakeTone(const TempFolder& folder, const std::string& name, double seconds, double frequency = 440)
{
    const std::string path = (folder / name).string();
    RunOrFail({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", std::to_string(seconds), "sine",
        std::to_string(frequency), "gain", "-6"});
    return (folder / name).wstring();
}

// Field 0 holds the time, field 1 the volume and field 2 the playing state with the bitrate, as
// the first test checks.
wxString Field(int n)
{
    return StatusBarHandle->GetStatusText(n);
}

bool FieldStartsWith(int n, const char* text)
{
    return Field(n).StartsWith(text);
}

// Gives -1 when there is no tempo processor or it is not active, so an EXPECT_NEAR on a missing
// position fails instead of dereferencing null.
double Position()
{
    TempoProcessor* processor = CurrentTempoProcessor();
    return processor != nullptr && processor->IsActive() ? processor->GetPositionSeconds() : -1;
}

// The playlist, index, repeat, shuffle and auto-advance settings are globals shared by every test,
// so each test starts from the same state. Members are destroyed in reverse order of declaration,
// so window_ is gone before media_ removes the tone files.
class PlayingWindow : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterTranslations();
        SetLanguage("en");
        Playlist.clear();
        CurrentTrackIndex = -1;
        RepeatMode = 0;
        Shuffle = false;
        AutoAdvance = true;
    }

    void TearDown() override
    {
        // The window is closed and waited for before the shared playlist and index are reset.
        window_.CloseAndWait();
        Playlist.clear();
        CurrentTrackIndex = -1;
    }

    TempFolder media_;
    OpenWindow window_;
};

TEST_F(PlayingWindow, TheStatusBarAndCaptionFollowPlayPauseAndStop)
{
    ASSERT_EQ(StatusBarHandle->GetFieldsCount(), 3);
    EXPECT_EQ(StatusBarHandle->GetStatusWidth(0), 200);
    EXPECT_EQ(StatusBarHandle->GetStatusWidth(1), 100);
    // A negative width makes the last field take the rest of the bar after the fixed 200 and 100
    // pixels.
    EXPECT_EQ(StatusBarHandle->GetStatusWidth(2), -1);
    // Before anything is opened, the time shows placeholders and the volume its full 100%.
    EXPECT_EQ(Field(0), "--:-- / --:--");
    EXPECT_EQ(Field(1), "Vol: 100%");
    EXPECT_EQ(Field(2), "");

    RecentFileList = {MakeTone(media_, "tone.flac", 8)};
    // The first recent file is opened through the same dispatcher as the menu item.
    // PumpUntilOpened waits for the open to finish before the stream handle is checked.
    DispatchCommand(IDM_RECENT_FIRST);
    ASSERT_TRUE(PumpUntilOpened());
    ASSERT_NE(PlaybackStream, 0u);
    EXPECT_EQ(window_.Window()->GetTitle(), "Larkspindle - tone.flac");
    ASSERT_TRUE(PumpUntil([] { return FieldStartsWith(2, "Playing"); })) << Field(2);
    // An 8-second tone shows a total of 0:08, and the position can be anywhere in the first ten
    // seconds.
    EXPECT_TRUE(wxRegEx("^0:0[0-9] / 0:08$").Matches(Field(0))) << Field(0);
    // The FLAC tone's bitrate is shown as approximate, marked with "~", and as VBR.
    EXPECT_TRUE(wxRegEx("^Playing \\| ~[0-9]+ kbps VBR$").Matches(Field(2))) << Field(2);

    DispatchCommand(IDM_PAUSE);
    // Pause and Stop change field 2 at once, with no pumping between the command and the check.
    EXPECT_TRUE(FieldStartsWith(2, "Paused | ")) << Field(2);
    DispatchCommand(IDM_STOP);
    EXPECT_TRUE(FieldStartsWith(2, "Stopped | ")) << Field(2);
    // After Stop the position is back at 0:00 and the length still shows.
    EXPECT_EQ(Field(0), "0:00 / 0:08");

    DispatchCommand(IDM_VOLUME_DOWN);
    // Each Volume Down lowers the volume by 2 points: from 100% to 98%.
    EXPECT_EQ(Field(1), "Vol: 98%");

    // While an item opens the bar is left alone, even by the timer.
    IsOpening = true;
    // Play starts while IsOpening is set, and 600 ms of pumping lets the status timer fire. Field
    // 2 still reads "Stopped" until the flag is cleared and UpdateStatusBar runs.
    DispatchCommand(IDM_PLAY);
    PumpFor(std::chrono::milliseconds(600));
    EXPECT_TRUE(FieldStartsWith(2, "Stopped")) << Field(2);
    IsOpening = false;
    UpdateStatusBar();
    EXPECT_TRUE(FieldStartsWith(2, "Playing")) << Field(2);

    ShowTitleInWindow = false;
    // With the title turned off, the caption is the program's name alone.
    UpdateWindowTitle();
    EXPECT_EQ(window_.Window()->GetTitle(), "Larkspindle");
    ShowTitleInWindow = true;
    SetLanguage("fr");
    UpdateWindowTitle();
    EXPECT_EQ(window_.Window()->GetTitle(), "Larkspindle - tone.flac");
    SetLanguage("en");

    // A constant bitrate has no VBR marker.
    RecentFileList = {MakeTone(media_, "tone.wav", 8)};
    // The WAV tone has a constant rate of 44100 × 2 channels × 16 bits = 1,411,200 bit/s, shown as
    // "1411 kbps" with neither "~" nor "VBR".
    DispatchCommand(IDM_RECENT_FIRST);
    // The timer refreshes the bar: during the track change it was left alone.
    EXPECT_TRUE(PumpUntil([] { return Field(2) == "Playing | 1411 kbps"; })) << Field(2);
    EXPECT_EQ(window_.Window()->GetTitle(), "Larkspindle - tone.wav");
}

// The bar's timer runs only while the bar changes by itself; what the user does still shows at
// once, and playing starts the timer again.
TEST_F(PlayingWindow, TheStatusTimerRestsWhileNothingMovesAndFollowsPlayback)
{
    // With nothing loaded, the timer is waited on until it stops. A volume change then shows
    // within 50 ms without starting it again.
    ASSERT_TRUE(PumpUntil([&] { return !window_.Window()->StatusTimerRunning(); }));
    DispatchCommand(IDM_VOLUME_DOWN);
    PumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(Field(1), "Vol: 98%");
    EXPECT_FALSE(window_.Window()->StatusTimerRunning());

    RecentFileList = {MakeTone(media_, "tone.flac", 8)};
    DispatchCommand(IDM_RECENT_FIRST);
    // Seeing the time reach 0:01 and then 0:02 shows that the timer ticks while playing.
    ASSERT_TRUE(PumpUntil([] { return Field(0).StartsWith("0:01 / "); })) << Field(0);
    EXPECT_TRUE(window_.Window()->StatusTimerRunning());
    ASSERT_TRUE(PumpUntil([] { return Field(0).StartsWith("0:02 / "); })) << Field(0);

    DispatchCommand(IDM_PAUSE);
    // Pausing stops the timer. Play resumes from the paused point, so the next second shown is
    // 0:03 and the timer runs again.
    EXPECT_TRUE(PumpUntil([&] { return !window_.Window()->StatusTimerRunning(); }));
    EXPECT_TRUE(FieldStartsWith(2, "Paused")) << Field(2);
    DispatchCommand(IDM_PLAY);
    EXPECT_TRUE(PumpUntil([] { return Field(0).StartsWith("0:03 / "); })) << Field(0);
    EXPECT_TRUE(window_.Window()->StatusTimerRunning());
}

// The end of each item arrives from the audio library's thread as a posted command.
TEST_F(PlayingWindow, ItemsAdvanceAtTheirEndAndTheLastOneStops)
{
    // Two 0.6-second tones end quickly. Play starts item 0, the first end moves to item 1, and the
    // end of the last item leaves the stream stopped with the index still at 1.
    Playlist = {MakeTone(media_, "a.flac", 0.6), MakeTone(media_, "b.flac", 0.6)};
    DispatchCommand(IDM_PLAY);
    EXPECT_EQ(CurrentTrackIndex, 0);
    ASSERT_TRUE(PumpUntil([] { return CurrentTrackIndex == 1; }));
    ASSERT_TRUE(PumpUntil([] { return BASS_ChannelIsActive(PlaybackStream) == BASS_ACTIVE_STOPPED; }));
    EXPECT_EQ(CurrentTrackIndex, 1);

    // Repeat all starts the list again after its last item.
    DispatchCommand(IDM_REPEAT);
    // SetUp set RepeatMode to 0, so two presses of Repeat take it to 2, which repeats the whole
    // list. Play from the stopped last item then wraps back to index 0 when it ends.
    DispatchCommand(IDM_REPEAT);
    EXPECT_EQ(RepeatMode, 2);
    DispatchCommand(IDM_PLAY);
    ASSERT_TRUE(PumpUntil([] { return CurrentTrackIndex == 0; }));
}

TEST_F(PlayingWindow, TransportCommandsThroughTheDispatcher)
{
    // The tones last 12 seconds, long enough that none ends during the test and that two 5-second
    // seeks forward stay inside the track.
    Playlist = {MakeTone(media_, "a.flac", 12), MakeTone(media_, "b.flac", 12), MakeTone(media_, "c.flac", 12)};
    // Play/Pause from a stopped list starts item 0. Next and Previous change the index at once;
    // the open is waited for only afterwards.
    DispatchCommand(IDM_PLAY_PAUSE);
    EXPECT_EQ(CurrentTrackIndex, 0);
    DispatchCommand(IDM_NEXT_TRACK);
    EXPECT_EQ(CurrentTrackIndex, 1);
    DispatchCommand(IDM_PREV_TRACK);
    EXPECT_EQ(CurrentTrackIndex, 0);
    ASSERT_TRUE(PumpUntilOpened());

    // The default seek unit is 5 seconds.
    DispatchCommand(IDM_PAUSE);
    // The seeks are made while paused, so the position does not move between them: 5 + 5 = 10,
    // then 10 − 5 = 5, each within 0.3 seconds.
    DispatchCommand(IDM_SEEK_FORWARD);
    DispatchCommand(IDM_SEEK_FORWARD);
    EXPECT_NEAR(Position(), 10, 0.3);
    DispatchCommand(IDM_SEEK_BACK);
    EXPECT_NEAR(Position(), 5, 0.3);
    DispatchCommand(IDM_BEGINNING);
    // Beginning puts the position under a tenth of a second.
    EXPECT_LT(Position(), 0.1);

    // Play/Pause from paused resumes playing the same stream.
    DispatchCommand(IDM_PLAY_PAUSE);
    EXPECT_EQ(BASS_ChannelIsActive(PlaybackStream), BASS_ACTIVE_PLAYING);
    DispatchCommand(IDM_SHUFFLE);
    EXPECT_TRUE(Shuffle);
    // With shuffle on, five presses of Next each land on an index other than the current one among
    // the three items.
    for (int i = 0; i < 5; ++i) {
        const int before = CurrentTrackIndex;
        DispatchCommand(IDM_NEXT_TRACK);
        EXPECT_NE(CurrentTrackIndex, before);
    }
    DispatchCommand(IDM_SHUFFLE);
    EXPECT_FALSE(Shuffle);
}

} // namespace
