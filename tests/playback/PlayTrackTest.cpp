// Playing items of the playlist and moving through it, as the main window's commands do: real
// tones made with sox, opened through the audio engine on the test's output (SDL's dummy driver),
// with unreadable, corrupt and truncated items among them.
#include <gtest/gtest.h>

#include "core/AppSettings.h"
#include "core/RecentFiles.h"
#include "core/Translation.h"
#include "platform/audio/AudioLibrary.h"
#include "playback/AudioEngine.h"
#include "playback/MediaOpen.h"
#include "playback/Playlist.h"
#include "playback/PlayTrack.h"
#include "playback/TempoProcessor.h"
#include "playback/Transport.h"
#include "tests/playback/PlaybackTestSupport.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The playlist functions work on shared globals (Playlist, CurrentTrackIndex, RecentFileList,
// PlaybackStream). SetUp and TearDown reset them so one test's playlist cannot leak into the next.
class PlaylistPlayback : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp, and the test body is then not run against an engine
        // that failed to start.
        ASSERT_TRUE(InitAudioEngine());
        Playlist.clear();
        CurrentTrackIndex = -1;
        RecentFileList.clear();
    }

    void TearDown() override
    {
        Playlist.clear();
        CurrentTrackIndex = -1;
        ShutdownAudioEngine();
    }

    // Renders a stereo 44.1 kHz sine at -6 dB gain with sox. sox picks the format from the file
    // name's extension, so the "flac" names below give FLAC files.
    std::wstring Tone(const std::string& name, double seconds = 1, double frequency = 440)
    {
        const std::string path = (folder_ / name).string();
        RunOrFail({"sox", "-n", "-r", "44100", "-c", "2", path, "synth", std::to_string(seconds), "sine",
            std::to_string(frequency), "gain", "-6"});
        return (folder_ / name).wstring();
    }

    // Only builds a path and makes no file, so opening it fails as missing.
    std::wstring Missing(const std::string& name) const { return (folder_ / name).wstring(); }

    std::wstring Corrupt(const std::string& name)
    {
        // Writes 4096 copies of one byte, so the file exists and has a size but no readable
        // header.
        WriteFileBytes(folder_ / name, std::string(4096, '\x5a'));
        return (folder_ / name).wstring();
    }

    // A real FLAC file cut short inside its header.
    std::wstring Truncated(const std::string& name)
    {
        const std::wstring whole = Tone("whole-" + name);
        WriteFileBytes(folder_ / name, ReadFileBytes(whole).substr(0, 30));
        return (folder_ / name).wstring();
    }

    // n playable tones, 1 s each.
    void TonePlaylist(int n, double seconds = 1)
    {
        Playlist.clear();
        for (int i = 0; i < n; ++i)
            Playlist.push_back(Tone("t" + std::to_string(i) + ".flac", seconds));
    }

    // Declared first, so the folder exists before settings_ writes its ini into it and is
    // destroyed after the other members.
    TempFolder folder_;
    const playbacktest::LoadedSettings settings_{folder_, ""};
    // Records message boxes instead of showing them, so a test can check that skipped items raised
    // none.
    playbacktest::BoxRecorder boxes_;
};

TEST_F(PlaylistPlayback, UnreadableItemsArePassedOverSilentlyTenAtMost)
{
    // Indexes 0 to 11 cycle through missing, corrupt and truncated files, and index 12 is the only
    // playable tone.
    for (int i = 0; i < 12; ++i) {
        const std::string name = "bad" + std::to_string(i) + ".flac";
        Playlist.push_back(i % 3 == 0 ? Missing(name) : i % 3 == 1 ? Corrupt(name) : Truncated(name));
    }
    Playlist.push_back(Tone("good.flac"));

    // From 0, ten bad items (0 through 9) are tried before giving up on 9 with no stream, short of
    // the good item at 12. No box is shown and nothing enters the recent list.
    PlayTrackAt(0, true);
    EXPECT_EQ(CurrentTrackIndex, 9);
    EXPECT_EQ(PlaybackStream, 0u);
    EXPECT_FALSE(IsChangingTrack);
    EXPECT_TRUE(RecentFileList.empty());

    // Starting at 10 passes over 10 and 11 and opens the tone at 12, which alone is added to the
    // recent files.
    PlayTrackAt(10, true);
    EXPECT_EQ(CurrentTrackIndex, 12);
    ASSERT_NE(PlaybackStream, 0u);
    EXPECT_EQ(BASS_ChannelIsActive(PlaybackStream), BASS_ACTIVE_PLAYING);
    EXPECT_EQ(RecentFileList, std::vector<std::wstring>{Playlist[12]});
    EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(PlaylistPlayback, AFailingLastItemTriesNothingElseAndALoneBadItemIsShown)
{
    Playlist = {Tone("good.flac"), Corrupt("bad.mp3")};
    // The bad item is last, so there is nothing further to try: the index stays on it with no
    // stream, and no box appears.
    PlayTrackAt(1, true);
    EXPECT_EQ(CurrentTrackIndex, 1);
    EXPECT_EQ(PlaybackStream, 0u);
    EXPECT_TRUE(boxes_.boxes.empty());

    // A playlist of one bad item does show its box, and the text gives the file name rather than
    // the full path.
    Playlist = {Truncated("cut.flac")};
    PlayTrackAt(0, true);
    EXPECT_EQ(PlaybackStream, 0u);
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text.rfind(L"Cannot play file:\ncut.flac\n\n", 0), 0u) << boxes_.boxes[0].text;
}

TEST_F(PlaylistPlayback, PlayFalseLeavesTheItemPaused)
{
    TonePlaylist(2);
    PlayTrackAt(1, false);
    ASSERT_NE(PlaybackStream, 0u);
    EXPECT_EQ(BASS_ChannelIsActive(PlaybackStream), BASS_ACTIVE_PAUSED);
}

// One row of the next-item rules. The rows use repeatMode 0, 1 and 2, with 1 reopening the same
// item and 2 wrapping past the end.
struct NextCase {
    const char* name;
    int items;
    int current;
    int repeatMode;
    bool shuffle;
    int expected; // -1: playback stopped on the current item
};

class NextTrack : public PlaylistPlayback, public testing::WithParamInterface<NextCase> {};

TEST_P(NextTrack, FollowsRepeatAndShuffle)
{
    const NextCase& c = GetParam();
    TonePlaylist(c.items);
    // The item is opened before RepeatMode and Shuffle are set, so only PlayNextTrack is affected
    // by them.
    PlayTrackAt(c.current, true);
    const std::uint32_t before = PlaybackStream;
    RepeatMode = c.repeatMode;
    Shuffle = c.shuffle;
    PlayNextTrack(true);
    // A stop keeps the same stream handle, only stopped, rather than closing it.
    if (c.expected < 0) {
        EXPECT_EQ(CurrentTrackIndex, c.current);
        EXPECT_EQ(PlaybackStream, before);
        EXPECT_EQ(BASS_ChannelIsActive(PlaybackStream), BASS_ACTIVE_STOPPED);
        return;
    }
    EXPECT_EQ(CurrentTrackIndex, c.expected);
    EXPECT_NE(PlaybackStream, before) << "the item is opened again";
    EXPECT_EQ(BASS_ChannelIsActive(PlaybackStream), BASS_ACTIVE_PLAYING);
}

// The last argument names each instance after its row, so a failure reads as, for example,
// Rules/NextTrack.RepeatAllWraps.
INSTANTIATE_TEST_SUITE_P(Rules, NextTrack, testing::Values(
    NextCase{"Sequential", 3, 0, 0, false, 1},
    NextCase{"PastTheEndStops", 3, 2, 0, false, -1},
    NextCase{"RepeatAllWraps", 3, 2, 2, false, 0},
    NextCase{"RepeatTrackReopens", 3, 1, 1, true, 1},
    NextCase{"ShuffleWithOneItemStops", 1, 0, 0, true, -1},
    NextCase{"ShuffleWithOneItemRepeatsAll", 1, 0, 2, true, 0}),
    [](const testing::TestParamInfo<NextCase>& info) { return std::string(info.param.name); });

TEST_F(PlaylistPlayback, ShuffleNeverDrawsTheCurrentItemAndNeverEnds)
{
    TonePlaylist(4);
    Shuffle = true;
    PlayTrackAt(3, true);
    std::vector<int> seen(4, 0);
    // Each of forty draws over four items must move away from the current item and leave a stream
    // open. Every index, including the starting 3, must be drawn at least once.
    for (int i = 0; i < 40; ++i) {
        const int before = CurrentTrackIndex;
        PlayNextTrack(true);
        ASSERT_NE(CurrentTrackIndex, before);
        ASSERT_NE(PlaybackStream, 0u);
        ++seen[static_cast<size_t>(CurrentTrackIndex)];
    }
    for (int count : seen)
        EXPECT_GT(count, 0);
}

// An end posted just before the user moved on must not skip the item the user chose.
TEST_F(PlaylistPlayback, AnEndPostedByAnEarlierStreamIsIgnored)
{
    TonePlaylist(4);
    PlayTrackAt(0, true);
    const std::uint32_t first = PlaybackStream;
    PlayTrackAt(2, true);
    // The end notice names the first stream, which is no longer current, so it is ignored and item
    // 2 stays.
    OnNextTrackCommand(NextTrackParam(false, first));
    EXPECT_EQ(CurrentTrackIndex, 2);

    // The same notice naming the current stream advances to item 3 and plays it.
    OnNextTrackCommand(NextTrackParam(false, PlaybackStream));
    EXPECT_EQ(CurrentTrackIndex, 3);
    EXPECT_EQ(BASS_ChannelIsActive(PlaybackStream), BASS_ACTIVE_PLAYING);

    // Without auto-advance and repeat an end opens the next item paused, and the menu's command
    // (no stream) plays on.
    AutoAdvance = false;
    PlayTrackAt(1, true);
    OnNextTrackCommand(NextTrackParam(false, PlaybackStream));
    EXPECT_EQ(CurrentTrackIndex, 2);
    EXPECT_EQ(BASS_ChannelIsActive(PlaybackStream), BASS_ACTIVE_PAUSED);
    OnNextTrackCommand(0);
    EXPECT_EQ(CurrentTrackIndex, 3);
    EXPECT_EQ(BASS_ChannelIsActive(PlaybackStream), BASS_ACTIVE_PLAYING);
    // NextTrackParam(true, 0) stops playback on the current item instead of moving.
    OnNextTrackCommand(NextTrackParam(true, 0));
    EXPECT_EQ(BASS_ChannelIsActive(PlaybackStream), BASS_ACTIVE_STOPPED);
}

TEST_F(PlaylistPlayback, PreviousRestartsAfterThreeSecondsElseGoesBack)
{
    // Six-second tones, so positions on both sides of the three-second boundary can be reached.
    TonePlaylist(4, 6);
    PlayTrackAt(3, false);
    // At 2.5 s, under three seconds, Previous moves back to item 2.
    SeekTo(2.5);
    PreviousTrack();
    EXPECT_EQ(CurrentTrackIndex, 2);

    BASS_ChannelPause(PlaybackStream);
    // At 3.5 s, past three seconds, Previous restarts the same stream near its start instead of
    // opening another item.
    SeekTo(3.5);
    const std::uint32_t stream = PlaybackStream;
    PreviousTrack();
    EXPECT_EQ(CurrentTrackIndex, 2);
    EXPECT_EQ(PlaybackStream, stream);
    EXPECT_LT(playbacktest::ActivePosition(), 0.5);

    // At the first item there is nothing before it: the first item is opened again.
    PlayTrackAt(0, true);
    const std::uint32_t first = PlaybackStream;
    PreviousTrack();
    EXPECT_EQ(CurrentTrackIndex, 0);
    EXPECT_NE(PlaybackStream, first);
    EXPECT_EQ(BASS_ChannelIsActive(PlaybackStream), BASS_ACTIVE_PLAYING);
}

TEST_F(PlaylistPlayback, MovingByItemsStopsAtTheEnds)
{
    TonePlaylist(4);
    PlayTrackAt(2, true);
    // A jump past the end lands on the last item rather than wrapping.
    MoveTrackBy(5);
    EXPECT_EQ(CurrentTrackIndex, 3);
    const std::uint32_t last = PlaybackStream;
    // Already on the last item, a further move keeps the same stream.
    MoveTrackBy(5);
    EXPECT_EQ(PlaybackStream, last) << "nothing happens at the last item";
    // A jump back past the start lands on item 0.
    MoveTrackBy(-10);
    EXPECT_EQ(CurrentTrackIndex, 0);
}

// A nested message loop inside an open may run commands; they must not start a second open.
TEST_F(PlaylistPlayback, CommandsDuringATrackChangeDoNothing)
{
    TonePlaylist(3);
    PlayTrackAt(0, true);
    // The flag is set directly, as an open in progress sets it. Each command below must return
    // without changing the index or the stream.
    IsChangingTrack = true;
    const std::uint32_t stream = PlaybackStream;
    PlayTrackAt(2, true);
    PlayNextTrack(true);
    PreviousTrack();
    MoveTrackBy(1);
    OnNextTrackCommand(NextTrackParam(false, stream));
    IsChangingTrack = false;
    EXPECT_EQ(CurrentTrackIndex, 0);
    EXPECT_EQ(PlaybackStream, stream);
}

} // namespace
