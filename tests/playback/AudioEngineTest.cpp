// Audio set-up: the output device chosen by name, the fallback to the default device, the
// plug-in report and the SoundFont, through InitAudioEngine as the main window calls it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/AppSettings.h"
#include "platform/audio/AudioLibrary.h"
#include "playback/AudioEngine.h"
#include "tests/playback/PlaybackTestSupport.h"

using namespace playbacktest;

namespace {

// Everything but CD reading is decoded by this build.
constexpr const wchar_t* ExpectedPlugins =
    L"Loaded: libbassflac.so, libbassopus.so, libbasswma.so, libbasswv.so, libbassape.so, libbassalac.so, "
    L"libbassmidi.so, libbassdsd.so, libbasshls.so, libbassmix.so, libbass_aac.so\n"
    L"Failed: libbasscd.so";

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
    EXPECT_EQ(DescribeLoadedPlugins(), L"Loaded: (none)\nFailed: (none)");
    ASSERT_TRUE(InitAudioEngine());
    EXPECT_EQ(DescribeLoadedPlugins(), ExpectedPlugins);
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
