// Choosing the seek unit and seeking by it, on a long silent file and a playlist of tones, with
// the units' names heard through a real speech-dispatcher.
#include "core/AppSettings.h"
#include "core/Translation.h"
#include "platform/audio/AudioLibrary.h"
#include "playback/AudioEngine.h"
#include "playback/Chapters.h"
#include "playback/MediaOpen.h"
#include "playback/Playlist.h"
#include "playback/PlayTrack.h"
#include "playback/SeekUnits.h"
#include "playback/Transport.h"
#include "tests/playback/PlaybackTestSupport.h"
#include "tests/playback/TagTestSupport.h"
#include "tests/support/RunProcess.h"

#include <gtest/gtest.h>

namespace {

// Two hours and 100 seconds, so that seeking from 3650 by the largest time unit stays inside the
// file: 3650 ± 3600 gives 50 and 7250.
constexpr double LongFileSeconds = 7300;

// SetUp clears every unit, allows the chapter unit and empties the chapters and the playlist, so
// each test offers only the units it enables.
class SeekUnits : public tagtest::PlayingTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PlayingTest::SetUp());
        SeekUnitEnabled.fill(false);
        ChapterSeek = true;
        ChapterList.clear();
        Playlist.clear();
    }

    void TearDown() override
    {
        ChapterList.clear();
        PlayingTest::TearDown();
    }

    void Enable(std::initializer_list<int> units)
    {
        // Sets flags without clearing any, so tests that want a new set call
        // SeekUnitEnabled.fill(false) first.
        for (const int unit : units)
            SeekUnitEnabled[static_cast<std::size_t>(unit)] = true;
    }

    std::string Cycle(int direction)
    {
        // Returns what the speech service heard while CycleSeekUnit ran.
        return speech_.Hear([direction] { CycleSeekUnit(direction); });
    }

    // Two hours of silence, paused.
    void OpenLongFile()
    {
        const auto file = folder_ / "long.flac";
        // Silence at 8000 Hz mono, trimmed to LongFileSeconds.
        RunOrFail({"sox", "-n", "-r", "8000", "-c", "1", file.string(), "trim", "0", std::to_string(LongFileSeconds)});
        ASSERT_NO_FATAL_FAILURE(OpenPaused(file));
    }
};

TEST_F(SeekUnits, CyclingStopsAtBothEndsAndSpeaksTheUnit)
{
    Enable({1});
    CurrentSeekUnit = 1;
    // With only unit 1 enabled, cycling either way stays on it and still speaks its name.
    EXPECT_EQ(Cycle(+1), "5 seconds");
    EXPECT_EQ(Cycle(-1), "5 seconds");
    EXPECT_EQ(CurrentSeekUnit, 1);

    SeekUnitEnabled.fill(false);
    Enable({0, 3, 8});
    CurrentSeekUnit = 3;
    EXPECT_EQ(Cycle(+1), "1 hour");
    // At the last enabled unit, a forward cycle stays there and says it again.
    EXPECT_EQ(Cycle(+1), "1 hour");
    EXPECT_EQ(CurrentSeekUnit, 8);
    EXPECT_EQ(Cycle(-1), "30 seconds");
    EXPECT_EQ(Cycle(-1), "1 second");
    EXPECT_EQ(CurrentSeekUnit, 0);
    SetLanguage("fr");
    // At the first unit, a backward cycle stays and speaks the name in the current language.
    EXPECT_EQ(Cycle(-1), "1 seconde");
    EXPECT_EQ(speech_.Hear(SpeakSeekUnit), "1 seconde");
}

// Track units are offered with two items or more; the chapter unit while the item has chapters.
TEST_F(SeekUnits, TrackAndChapterUnitsAreOfferedOnlyWhenTheyCanMove)
{
    Enable({1, 10});
    Playlist = {L"/a.flac"};
    CurrentSeekUnit = 10;
    EXPECT_FALSE(IsSeekUnitOffered(10));
    EXPECT_EQ(Cycle(+1), "5 seconds"); // falls back to the first offered unit, the only one
    Playlist.push_back(L"/b.flac");
    // A second item makes the track unit offered, so the cycle reaches it.
    EXPECT_EQ(Cycle(+1), "5 tracks");

    ChapterList = {{0, L"One"}, {10, L"Two"}};
    // The chapter unit comes after unit 10 while the item has chapters.
    EXPECT_EQ(Cycle(+1), "1 chapter");
    EXPECT_EQ(CurrentSeekUnit, SeekUnitChapter);
    EXPECT_EQ(GetCurrentSeekAmount(), 5);
    ChapterList.clear(); // another item opened
    // Once the chapters are gone, the cycle leaves the chapter unit for unit 10.
    EXPECT_EQ(Cycle(+1), "5 tracks");
    EXPECT_EQ(CurrentSeekUnit, 10);

    SeekUnitEnabled.fill(false);
    ChapterSeek = false;
    CurrentSeekUnit = 10;
    // With no unit enabled, the cycle settles on unit 1.
    EXPECT_EQ(Cycle(+1), "5 seconds");
    EXPECT_EQ(CurrentSeekUnit, 1);
}

TEST_F(SeekUnits, EachTimeUnitMovesByItsAmountClampedAtBothEnds)
{
    ASSERT_NO_FATAL_FAILURE(OpenLongFile());
    // Units 0 to 8 are the time units; each starts from 3650 and goes one step forward, then two
    // back.
    for (int unit = 0; unit < 9; ++unit) {
        SCOPED_TRACE(SeekUnitTable[static_cast<std::size_t>(unit)].name);
        CurrentSeekUnit = unit;
        const double amount = SeekUnitTable[static_cast<std::size_t>(unit)].amount;
        SeekTo(3650);
        SeekByCurrentUnit(+1);
        EXPECT_NEAR(playbacktest::ActivePosition(), 3650 + amount, 0.05);
        SeekByCurrentUnit(-1);
        SeekByCurrentUnit(-1);
        EXPECT_NEAR(playbacktest::ActivePosition(), 3650 - amount, 0.05);
    }
    CurrentSeekUnit = 1;
    SeekTo(2);
    SeekByCurrentUnit(-1);
    // From 2 s, a 5 s step back clamps at 0.
    EXPECT_NEAR(playbacktest::ActivePosition(), 0, 0.05);
    SeekTo(LongFileSeconds - 2);
    SeekByCurrentUnit(+1);
    const double end = playbacktest::ActivePosition();
    EXPECT_GT(end, LongFileSeconds - 2);
    // From 7298 s, a 5 s step forward stops at or before the end.
    EXPECT_LE(end, LongFileSeconds);

    // With one item a track unit moves by the first enabled time unit; with none, not at all.
    Enable({4, 9});
    CurrentSeekUnit = 9;
    SeekTo(100);
    SeekByCurrentUnit(+1);
    // 100 + 60 = 160: unit 4 is the first enabled time unit.
    EXPECT_NEAR(playbacktest::ActivePosition(), 160, 0.05);
    SeekUnitEnabled[4] = false;
    SeekByCurrentUnit(+1);
    EXPECT_NEAR(playbacktest::ActivePosition(), 160, 0.05);

    CurrentSeekUnit = SeekUnitChapter;
    ChapterList = {{0, L"One"}, {1000, L"Two"}};
    // The chapter unit moves to the next chapter's start and speaks its number and title.
    EXPECT_EQ(speech_.Hear([] { SeekByCurrentUnit(+1); }), "Chapter 2: Two");
    EXPECT_NEAR(playbacktest::ActivePosition(), 1000, 0.05);
}

TEST_F(SeekUnits, TrackUnitsMoveThroughThePlaylist)
{
    for (int i = 0; i < 7; ++i) {
        const auto file = folder_ / ("t" + std::to_string(i) + ".flac");
        playbacktest::MakeTone(file, 440, 1);
        Playlist.push_back(file.wstring());
    }
    PlayTrackAt(0, false);
    Enable({10});
    CurrentSeekUnit = 10;
    SeekByCurrentUnit(+1);
    // Unit 10 moves five tracks: from item 0 of 7 to item 5, and back to 0.
    EXPECT_EQ(CurrentTrackIndex, 5);
    SeekByCurrentUnit(-1);
    EXPECT_EQ(CurrentTrackIndex, 0);
}

} // namespace
