// Audio set-up: the output device chosen by name, the fallback to the default device, the
// plug-in report and the SoundFont, through InitAudioEngine as the main window calls it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/AppSettings.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/system/TextHelpers.h"
#include "playback/AudioEngine.h"
#include "tests/playback/PlaybackTestSupport.h"
#include "tests/support/RunProcess.h"

using namespace playbacktest;

namespace {

// Everything but CD reading is decoded by this build.
constexpr const wchar_t* ExpectedPlugins =
    L"Formats this build plays: MP3, MP2, MP1, Ogg Vorbis, WAV, AIFF, FLAC, Opus, Windows Media Audio, WavPack, "
    L"Monkey's Audio, Apple Lossless, MIDI, DSD, HLS streams, AAC, MP4 audio";

// A file of each format the box names that ffmpeg can write (not MP1, Monkey's Audio, DSD; HLS
// is a stream), made as the format's own files are.
struct FormatFile {
    const wchar_t* format;
    const char* file;
    std::vector<std::string> codec; // ffmpeg's output options
};

const FormatFile FormatFiles[] = {
    {L"MP3", "a.mp3", {"-c:a", "libmp3lame"}},
    {L"MP2", "a.mp2", {"-c:a", "mp2"}},
    {L"Ogg Vorbis", "a.ogg", {"-c:a", "libvorbis"}},
    {L"WAV", "a.wav", {}},
    {L"AIFF", "a.aiff", {}},
    {L"FLAC", "a.flac", {}},
    {L"Opus", "a.opus", {"-c:a", "libopus"}},
    {L"Windows Media Audio", "a.wma", {"-c:a", "wmav2"}},
    {L"WavPack", "a.wv", {}},
    {L"Apple Lossless", "alac.m4a", {"-c:a", "alac"}},
    {L"AAC", "a.aac", {"-c:a", "aac"}},
    {L"MP4 audio", "aac.m4a", {"-c:a", "aac"}},
};

} // namespace

TEST(AudioEngine, ASavedDeviceThatIsGoneGivesWayToTheDefaultAndIsForgotten)
{
    TempFolder folder;
    const LoadedSettings settings(folder, "[Playback]\nDeviceName=Headphones that were unplugged\n");
    ASSERT_EQ(DeviceName, L"Headphones that were unplugged");
    BoxRecorder boxes;
    ASSERT_TRUE(InitAudioEngine());
    EXPECT_EQ(OutputDeviceIndex, -1);
    EXPECT_TRUE(DeviceName.empty());
    EXPECT_TRUE(boxes.boxes.empty());
    ShutdownAudioEngine();
}

TEST(AudioEngine, DevicesAreFoundByTheirExactNameOnly)
{
    EXPECT_EQ(FindDeviceByName(L""), -1);
    EXPECT_EQ(FindDeviceByName(L"Default"), 1);
    EXPECT_EQ(FindDeviceByName(L"default"), -1);
    EXPECT_EQ(FindDeviceByName(L"No sound"), -1); // device 0 is never chosen by name
    EXPECT_EQ(GetDeviceName(1), L"Default");
    EXPECT_EQ(GetDeviceName(0), L"");
    EXPECT_EQ(GetDeviceName(-1), L"");
    EXPECT_EQ(GetDeviceName(999), L"");
}

TEST(AudioEngine, ASavedDeviceThatExistsIsUsed)
{
    TempFolder folder;
    const LoadedSettings settings(folder, "[Playback]\nDeviceName=Default\n");
    ASSERT_TRUE(InitAudioEngine());
    EXPECT_EQ(OutputDeviceIndex, 1);
    EXPECT_EQ(DeviceName, L"Default");
    ShutdownAudioEngine();
}

TEST(AudioEngine, LoadedPluginsTellWhatThisBuildDecodes)
{
    TempFolder folder;
    const LoadedSettings settings(folder, "");
    ASSERT_TRUE(InitAudioEngine());
    EXPECT_EQ(DescribeLoadedPlugins(), ExpectedPlugins);
    ShutdownAudioEngine();
}

// The box tells the truth: a file of every format it names (that a test can write) plays.
TEST(AudioEngine, EveryFormatTheBoxNamesPlays)
{
    TempFolder folder;
    const LoadedSettings settings(folder, "");
    ASSERT_TRUE(InitAudioEngine());
    const std::wstring box = DescribeLoadedPlugins();
    for (const FormatFile& format : FormatFiles) {
        SCOPED_TRACE(format.file);
        EXPECT_NE(box.find(format.format), std::wstring::npos) << WideToUtf8(box);
        std::vector<std::string> command = {"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i",
            "sine=frequency=440:duration=1:sample_rate=48000"};
        command.insert(command.end(), format.codec.begin(), format.codec.end());
        command.push_back((folder / format.file).string());
        RunOrFail(command);
        const std::uint32_t stream =
            BASS_StreamCreateFile(false, (folder / format.file).wstring().c_str(), 0, 0, BASS_STREAM_DECODE | BASS_UNICODE);
        ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
        EXPECT_GT(BASS_ChannelGetLength(stream, BASS_POS_BYTE), 0u);
        BASS_StreamFree(stream);
    }
    WriteFileBytes(folder / "notes.mid", OneNoteMidi());
    const std::uint32_t midi =
        BASS_MIDI_StreamCreateFile(false, (folder / "notes.mid").wstring().c_str(), 0, 0, BASS_STREAM_DECODE | BASS_UNICODE, 0);
    EXPECT_NE(midi, 0u) << BASS_ErrorGetCode();
    BASS_StreamFree(midi);
    ShutdownAudioEngine();
}

TEST(AudioEngine, NoOutputAtAllRefusesToStartWithTheBox)
{
    TempFolder folder;
    const LoadedSettings settings(folder, "");
    const ScopedEnvironment driver("SDL_AUDIODRIVER", "no-such-driver");
    BoxRecorder boxes;
    EXPECT_FALSE(InitAudioEngine());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, L"Failed to initialize SDL audio output.");
    EXPECT_EQ(boxes.boxes[0].icon, MessageBoxIcon::Error);
}

TEST(AudioEngine, AMissingSoundFontIsSkippedQuietly)
{
    TempFolder folder;
    const LoadedSettings settings(folder, "[MIDI]\nSoundFont=" + (folder / "missing.sf2").string() + "\n");
    BoxRecorder boxes;
    ASSERT_TRUE(InitAudioEngine());
    EXPECT_EQ(SoundFontHandle, 0u);
    EXPECT_TRUE(boxes.boxes.empty());
    ShutdownAudioEngine();
}

TEST(AudioEngine, TheSoundFontOfTheSettingsIsLoaded)
{
    TempFolder folder;
    const LoadedSettings settings(folder, "[MIDI]\nSoundFont=/usr/share/sounds/sf2/TimGM6mb.sf2\n");
    ASSERT_TRUE(InitAudioEngine());
    EXPECT_NE(SoundFontHandle, 0u);
    ShutdownAudioEngine();
}

// The main window sets the engine up each time it opens; the report lists every plug-in once.
TEST(AudioEngine, ASecondSetUpReportsThePluginsOnce)
{
    TempFolder folder;
    const LoadedSettings settings(folder, "");
    ASSERT_TRUE(InitAudioEngine());
    ShutdownAudioEngine();
    ASSERT_TRUE(InitAudioEngine());
    EXPECT_EQ(DescribeLoadedPlugins(), ExpectedPlugins);
    ShutdownAudioEngine();
}
