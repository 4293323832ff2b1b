// An item that played to its end is finished, also with resume positions on: what comes back to it
// (Repeat Track, Previous) plays it from its start. Heard at the test's own sound server, with a
// long item whose start and end are tones of their own.
#include "WindowTestSupport.h"

#include "core/AppSettings.h"
#include "core/Database.h"
#include "core/Translation.h"
#include "playback/MediaOpen.h"
#include "playback/Playlist.h"
#include "playback/PlayTrack.h"
#include "playback/Transport.h"
#include "resources/CommandIds.h"
#include "shell/CommandDispatch.h"
#include "tests/support/PulseCapture.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <optional>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr double BookSeconds = 62;
constexpr double StartTone = 440;
constexpr double EndTone = 880;
constexpr double NextTone = 660;

class FinishedItem : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(pulse_.StartError(), "");
        RegisterTranslations();
        SetLanguage("en");
        Playlist.clear();
        CurrentTrackIndex = -1;
        RepeatMode = 0;
        Shuffle = false;
        AutoAdvance = true;
        RememberPosMinutes = 1;
        window_.emplace();
        // Long enough to keep its place: the start at one tone, the last four seconds at another.
        const fs::path start = media_ / "start.wav";
        const fs::path end = media_ / "end.wav";
        RunOrFail({"sox", "-n", "-r", "44100", "-c", "1", start.string(), "synth", std::to_string(BookSeconds - 4), "sine",
            std::to_string(StartTone), "gain", "-6"});
        RunOrFail({"sox", "-n", "-r", "44100", "-c", "1", end.string(), "synth", "4", "sine", std::to_string(EndTone), "gain", "-6"});
        RunOrFail({"sox", start.string(), end.string(), book_.string()});
        RunOrFail({"sox", "-n", "-r", "44100", "-c", "1", next_.string(), "synth", "10", "sine", std::to_string(NextTone), "gain", "-6"});
    }

    void TearDown() override
    {
        window_->CloseAndWait();
        Playlist.clear();
        CurrentTrackIndex = -1;
        RememberPosMinutes = 0;
        RepeatMode = 0;
    }

    // The book plays from two seconds before its end until the end moved the list on.
    void PlayBookToItsEnd()
    {
        ASSERT_EQ(CurrentTrackIndex, 0);
        SeekTo(BookSeconds - 2);
        const std::uint32_t book = PlaybackStream;
        ASSERT_TRUE(PumpUntil([&] { return PlaybackStream != book && PlaybackStream != 0; }, 15s));
    }

    // The last second of three heard after the change: the sink may still be rendering what was
    // written before it (the end's last half second) when the recording begins.
    std::vector<float> Listen()
    {
        EXPECT_EQ(pulse_.StartRecording(), "");
        PumpFor(3s);
        std::vector<float> heard = pulse_.StopRecording();
        const std::size_t lastSecond = 2 * PulseCapture::Rate;
        if (heard.size() > lastSecond)
            heard.erase(heard.begin(), heard.end() - static_cast<std::ptrdiff_t>(lastSecond));
        return heard;
    }

    PulseCapture pulse_;
    ScopedEnvironment driver_{"SDL_AUDIODRIVER", "pulseaudio"};
    TempFolder media_;
    fs::path book_ = media_ / "book.flac";
    fs::path next_ = media_ / "next.flac";
    std::optional<OpenWindow> window_;
};

TEST_F(FinishedItem, RepeatTrackPlaysItAgainFromItsStart)
{
    RepeatMode = 1;
    ReplacePlaylistAndPlay({book_.wstring()}, 0, true);
    ASSERT_TRUE(PumpUntilOpened());
    PlayBookToItsEnd();
    const std::vector<float> heard = Listen();
    EXPECT_GT(ToneLevel(heard, StartTone), 10 * ToneLevel(heard, EndTone)) << "the start is heard, not the end again";
    EXPECT_EQ(CurrentTrackIndex, 0);
    EXPECT_EQ(DbGetFilePosition(book_.wstring()), 0) << "a finished item keeps no place";
}

TEST_F(FinishedItem, PreviousAfterItsEndPlaysItFromItsStart)
{
    ReplacePlaylistAndPlay({book_.wstring(), next_.wstring()}, 0, true);
    ASSERT_TRUE(PumpUntilOpened());
    PlayBookToItsEnd();
    ASSERT_EQ(CurrentTrackIndex, 1);
    ASSERT_TRUE(DispatchCommand(IDM_PREV_TRACK));
    ASSERT_EQ(CurrentTrackIndex, 0);
    const std::vector<float> heard = Listen();
    EXPECT_GT(ToneLevel(heard, StartTone), 10 * ToneLevel(heard, EndTone)) << "the start is heard, not the end";
    EXPECT_GT(ToneLevel(heard, StartTone), 10 * ToneLevel(heard, NextTone)) << "it does not bounce back to the next item";
    EXPECT_EQ(CurrentTrackIndex, 0);
}

} // namespace
