// The transport commands, resume positions and the saved playlist, with real tones opened through
// the audio engine on the test's output (SDL's dummy driver) and a real database file.
#include <gtest/gtest.h>

#include "core/AppSettings.h"
#include "core/Database.h"
#include "core/SettingsStore.h"
#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "effects/EffectsChain.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/system/NumberText.h"
#include "playback/AudioEngine.h"
#include "playback/MediaOpen.h"
#include "playback/PlaybackState.h"
#include "playback/Playlist.h"
#include "playback/PlayTrack.h"
#include "playback/TempoProcessor.h"
#include "playback/Transport.h"
#include "tests/core/DatabaseTestFixture.h"
#include "tests/playback/PlaybackTestSupport.h"
#include "tests/support/RunProcess.h"
#include "tests/support/SpeechCapture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

double Length()
{
    TempoProcessor* processor = CurrentTempoProcessor();
    return processor != nullptr && processor->IsActive() ? processor->GetLengthSeconds() : -1;
}

std::uint32_t Activity()
{
    return BASS_ChannelIsActive(PlaybackStream);
}

class Transport : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(DbOpen((folder_ / "Larkspindle.db").wstring()));
        ASSERT_TRUE(InitAudioEngine());
        Playlist.clear();
        CurrentTrackIndex = -1;
    }

    void TearDown() override
    {
        Playlist.clear();
        CurrentTrackIndex = -1;
        ShutdownAudioEngine();
        DbClose();
    }

    std::wstring Tone(const std::string& name, double seconds)
    {
        const std::string path = (folder_ / name).string();
        RunOrFail({"sox", "-n", "-r", "8000", "-c", "1", path, "synth", std::to_string(seconds), "sine", "440"});
        return (folder_ / name).wstring();
    }

    void PlayAlone(const std::wstring& path)
    {
        ReplacePlaylistAndPlay({path}, 0, true);
        ASSERT_NE(PlaybackStream, 0u);
    }

    TempFolder folder_;
    const playbacktest::LoadedSettings settings_{folder_, ""};
};

TEST_F(Transport, PauseStopAndPlayKeepOrRestartThePosition)
{
    PlayAlone(Tone("a.flac", 20));
    PausePlayback();
    EXPECT_EQ(Activity(), BASS_ACTIVE_PAUSED);
    SeekTo(7);
    TogglePlayPause();
    EXPECT_EQ(Activity(), BASS_ACTIVE_PLAYING);
    EXPECT_NEAR(playbacktest::ActivePosition(), 7, 0.5);

    // Play while playing starts the item again.
    StartPlayback();
    EXPECT_EQ(Activity(), BASS_ACTIVE_PLAYING);
    EXPECT_LT(playbacktest::ActivePosition(), 0.5);

    // Stop keeps the file open at its start; Play/Pause plays it from there.
    SeekTo(5);
    const std::uint32_t stream = PlaybackStream;
    StopPlayback();
    EXPECT_EQ(PlaybackStream, stream);
    EXPECT_EQ(Activity(), BASS_ACTIVE_STOPPED);
    EXPECT_LT(playbacktest::ActivePosition(), 0.1);
    TogglePlayPause();
    EXPECT_EQ(Activity(), BASS_ACTIVE_PLAYING);
}

TEST_F(Transport, RewindOnPauseAndRelativeSeeksStayInsideTheItem)
{
    PlayAlone(Tone("a.flac", 20));
    RewindOnPauseMs = 2000;
    BASS_ChannelPause(PlaybackStream);
    SeekTo(1.5);
    BASS_ChannelPlay(PlaybackStream, false);
    PausePlayback();
    EXPECT_LT(playbacktest::ActivePosition(), 0.1);

    SeekTo(Length() - 5);
    SeekBy(10);
    EXPECT_NEAR(playbacktest::ActivePosition(), Length(), 0.05);
    SeekBy(-100);
    EXPECT_LT(playbacktest::ActivePosition(), 0.1);
    SeekTo(1000);
    EXPECT_NEAR(playbacktest::ActivePosition(), Length(), 0.05);

    // Relative seeks wait while an item opens; an absolute one does not.
    SeekTo(10);
    IsOpening = true;
    SeekBy(5);
    EXPECT_NEAR(playbacktest::ActivePosition(), 10, 0.05);
    SeekTo(3);
    IsOpening = false;
    EXPECT_NEAR(playbacktest::ActivePosition(), 3, 0.05);
}

// A stream the audio library has freed behind the player's back is forgotten by a relative seek.
TEST_F(Transport, ASeekOnAVanishedStreamClosesEverything)
{
    PlayAlone(Tone("a.flac", 5));
    BASS_StreamFree(PlaybackStream);
    SeekBy(1);
    EXPECT_EQ(PlaybackStream, 0u);
    EXPECT_EQ(SourceStream, 0u);
    EXPECT_EQ(InfoChannel, 0u);
    EXPECT_EQ(EndSyncHandle, 0u);
    // Play opens the current item again.
    StartPlayback();
    ASSERT_NE(PlaybackStream, 0u);
    EXPECT_EQ(Activity(), BASS_ACTIVE_PLAYING);
}

TEST_F(Transport, VolumeIsClampedAndTheLegacyAttributeFollowsMute)
{
    PlayAlone(Tone("a.flac", 5));
    LegacyVolume = true;
    AllowAmplify = false;
    SetVolume(1.5f);
    EXPECT_FLOAT_EQ(PlaybackVolume, 1.0f);
    AllowAmplify = true;
    SetVolume(5);
    EXPECT_FLOAT_EQ(PlaybackVolume, 4.0f);
    SetVolume(-1);
    EXPECT_FLOAT_EQ(PlaybackVolume, 0.0f);

    SetVolume(0.5f);
    float attribute = -1;
    ASSERT_TRUE(BASS_ChannelGetAttribute(PlaybackStream, BASS_ATTRIB_VOL, &attribute));
    EXPECT_FLOAT_EQ(attribute, 0.25f);
    ToggleMute();
    SetVolume(0.8f);
    ASSERT_TRUE(BASS_ChannelGetAttribute(PlaybackStream, BASS_ATTRIB_VOL, &attribute));
    EXPECT_FLOAT_EQ(attribute, 0.0f) << "changing the volume while muted stays silent";
    ToggleMute();
    ASSERT_TRUE(BASS_ChannelGetAttribute(PlaybackStream, BASS_ATTRIB_VOL, &attribute));
    EXPECT_NEAR(attribute, 0.64f, 1e-6);
    EXPECT_FALSE(Muted);
}

TEST_F(Transport, RepeatModeCyclesAndIsSavedAtOnce)
{
    RepeatMode = 0;
    std::vector<int> modes;
    for (int i = 0; i < 4; ++i) {
        CycleRepeatMode();
        modes.push_back(ReadSettingInt(L"Playback", L"RepeatMode", -1));
    }
    EXPECT_EQ(modes, (std::vector<int>{1, 2, 0, 1}));
}

TEST_F(Transport, SwitchingTheDeviceKeepsTheItemPositionAndPause)
{
    PlayAlone(Tone("a.flac", 20));
    BASS_ChannelPause(PlaybackStream);
    SeekTo(6);
    const std::uint32_t before = PlaybackStream;
    SwitchAudioDevice(1);
    EXPECT_EQ(OutputDeviceIndex, 1);
    ASSERT_NE(PlaybackStream, 0u);
    EXPECT_NE(PlaybackStream, before);
    EXPECT_EQ(Activity(), BASS_ACTIVE_PAUSED);
    EXPECT_NEAR(playbacktest::ActivePosition(), 6, 0.1);
    EXPECT_EQ(ReadSettingText(L"Playback", L"DeviceName", L"?", 100), GetDeviceName(1));

    // A device that went meanwhile: the one in use stays, and the item with its place and pause.
    const std::uint32_t kept = PlaybackStream;
    EXPECT_FALSE(ReinitAudioDevice(98));
    EXPECT_EQ(OutputDeviceIndex, 1);
    EXPECT_EQ(DeviceName, GetDeviceName(1));
    EXPECT_EQ(PlaybackStream, kept);
    EXPECT_EQ(Activity(), BASS_ACTIVE_PAUSED);
    EXPECT_NEAR(playbacktest::ActivePosition(), 6, 0.1);
}

// RememberPosMinutes 1: items of a minute or more keep their place.
TEST_F(Transport, ResumePositionsOfLongItemsAreStoredUnderTheirOwnPath)
{
    RememberPosMinutes = 1;
    const std::wstring book = Tone("book.flac", 70);
    const std::wstring song = Tone("song.flac", 30);
    PlayAlone(book);
    SeekTo(30);
    // Replacing the playlist stores the book's place before its index is forgotten.
    PlayAlone(song);
    EXPECT_NEAR(DbGetFilePosition(book), 30, 0.5);
    SeekTo(10);
    PlayAlone(book);
    EXPECT_NEAR(playbacktest::ActivePosition(), 30, 0.5);
    EXPECT_EQ(DbGetFilePosition(song), 0) << "a short item never gets a position";

    // A stored position within a second of the end, or past it, is a finished item's: ignored.
    for (const double stored : {69.2, 70.0, 70.5}) {
        PlayAlone(song);
        DbSaveFilePosition(book, stored);
        PlayAlone(book);
        EXPECT_LT(playbacktest::ActivePosition(), 1) << stored;
    }
    // Left that close to its end, the book is finished and its place goes.
    SeekTo(69.3);
    PlayAlone(song);
    EXPECT_EQ(DbGetFilePosition(book), 0);
}

// A finished book whose stored place cannot be cleared, because another program holds the
// library's write lock, would open at that place again: that is said, and the place stays.
TEST_F(Transport, AFinishedItemsPlaceThatCannotBeClearedIsSaid)
{
    SpeechCapture speech;
    ASSERT_EQ(speech.StartError(), "");
    speech.Release();
    InitSpeechQueue();
    SetSpeechPendingNotifier([] {});
    RememberPosMinutes = 1;
    const std::wstring book = Tone("book.flac", 70);
    const std::wstring song = Tone("song.flac", 30);
    PlayAlone(book);
    SeekTo(30);
    PlayAlone(song);
    PlayAlone(book);
    SeekTo(69.3);
    RawDatabase other(folder_ / "Larkspindle.db");
    other.Exec("BEGIN EXCLUSIVE");
    PlayAlone(song);
    other.Exec("COMMIT");
    DrainSpeechQueue();
    const std::string said = "say The library is busy or locked: the position was not cleared";
    EXPECT_TRUE(WaitUntil([&] {
        const std::vector<std::string> lines = speech.Lines();
        return std::find(lines.begin(), lines.end(), said) != lines.end();
    })) << testing::PrintToString(speech.Lines());
    EXPECT_NEAR(DbGetFilePosition(book), 30, 0.5);
    SetSpeechPendingNotifier({});
    ShutdownSpeechQueue();
}

TEST_F(Transport, TheSavedPlaylistIsRestoredAtItsPosition)
{
    const std::wstring a = Tone("a.flac", 20);
    const std::wstring b = Tone("b.flac", 20);
    RememberState = true;
    Playlist = {a, b};
    PlayTrackAt(1, true);
    SeekTo(12.5);
    BASS_ChannelPause(PlaybackStream);
    SavePlaylistState();
    CloseAudioStreams();
    Playlist.clear();
    CurrentTrackIndex = -1;

    LoadPlaylistState();
    EXPECT_EQ(Playlist, (std::vector<std::wstring>{a, b}));
    EXPECT_EQ(CurrentTrackIndex, 1);
    ASSERT_NE(PlaybackStream, 0u);
    EXPECT_NEAR(playbacktest::ActivePosition(), 12.5, 0.5);

    // A saved index of -1 opens the first item; with RememberState off nothing is restored.
    WriteSettingInt(L"State", L"CurrentTrack", -1);
    LoadPlaylistState();
    EXPECT_EQ(CurrentTrackIndex, 0);
    RememberState = false;
    Playlist.clear();
    LoadPlaylistState();
    EXPECT_TRUE(Playlist.empty());
}

TEST_F(Transport, ADamagedTrackCountReadsOnlyTheEntriesPresent)
{
    const std::wstring a = Tone("a.flac", 2);
    const std::wstring longest = L"/" + std::wstring(PATH_MAX - 2, L'x');
    RememberState = true;
    WriteSettingInt(L"State", L"TrackCount", 2147483647);
    WriteSettingInt(L"State", L"CurrentTrack", 1);
    WriteSettingText(L"Playlist", L"Track0", longest);
    WriteSettingText(L"Playlist", L"TRACK1", a);
    WriteSettingText(L"Playlist", L"Track01", L"/m/not-a-name-the-program-writes.mp3");
    WriteSettingText(L"Playlist", L"Other", L"/m/not-a-track.mp3");
    WriteSettingText(L"Playlist", L"Track7", L"/m/after-a-gap.mp3");
    LoadPlaylistState();
    EXPECT_EQ(Playlist, (std::vector<std::wstring>{ longest, a, L"/m/after-a-gap.mp3" }));
    EXPECT_EQ(CurrentTrackIndex, 1);
    EXPECT_NE(PlaybackStream, 0u);

    WriteSettingInt(L"State", L"TrackCount", 2);
    LoadPlaylistState();
    EXPECT_EQ(Playlist, (std::vector<std::wstring>{ longest, a }));
}

// A playlist of audiobook chapters too long for the settings file (40,000 paths of 300
// characters, most of three bytes in UTF-8: some 35 MB) playing near its end: the saved part
// holds the current item, with its position, and the items up to the end and before it as far as
// they fit, in a file that the next start reads.
TEST_F(Transport, APlaylistTooLongToSaveWholeKeepsItsCurrentItem)
{
    const std::wstring book = Tone("book.flac", 20);
    std::wstring folder = L"/home/listener/Audiobooks";
    for (int part = 0; part < 5; ++part)
        folder += L"/" + std::wstring(52, L'\u8a9e');
    std::vector<std::wstring> chapters;
    for (int n = 0; n < 40000; ++n)
        chapters.push_back(folder + L"/Chapter " + std::to_wstring(100000 + n) + L".mp3");
    const size_t current = chapters.size() - 10;
    chapters[current] = book;
    RememberState = true;
    Playlist = chapters;
    PlayTrackAt(static_cast<int>(current), true);
    SeekTo(12.5);
    BASS_ChannelPause(PlaybackStream);
    SavePlaylistState();
    CloseAudioStreams();
    Playlist.clear();
    CurrentTrackIndex = -1;

    EXPECT_LT(std::filesystem::file_size(folder_ / "Larkspindle.ini"), LargestSettingsFileBytes / 2 + 4096);
    LoadPlaylistState();
    ASSERT_GT(Playlist.size(), 30000u);
    ASSERT_LT(Playlist.size(), chapters.size());
    EXPECT_TRUE(std::equal(Playlist.begin(), Playlist.end(), chapters.end() - static_cast<long>(Playlist.size())));
    ASSERT_GE(CurrentTrackIndex, 0);
    EXPECT_EQ(Playlist[static_cast<size_t>(CurrentTrackIndex)], book);
    ASSERT_NE(PlaybackStream, 0u);
    EXPECT_NEAR(playbacktest::ActivePosition(), 12.5, 0.5);
}

} // namespace
