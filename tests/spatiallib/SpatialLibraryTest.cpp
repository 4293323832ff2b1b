// 3D audio when lib/libphonon.so cannot do its work. This suite is built twice: run from a folder
// whose lib/ holds a build of the library that fails every apply after its first 400, and from
// a folder with no lib/ at all.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "core/EffectGroups.h"
#include "core/SpeechQueue.h"
#include "core/WindowPort.h"
#include "effects/EffectControl.h"
#include "effects/EffectsChain.h"
#include "effects/SpatialAudioDsp.h"
#include "platform/audio/AudioLibrary.h"
#include "playback/AudioEngine.h"
#include "playback/MediaOpen.h"
#include "playback/PlayTrack.h"
#include "tests/effects/EffectsTestSupport.h"
#include "tests/support/SpeechCapture.h"
#include "tests/support/WaitUntil.h"

namespace {

constexpr int SpatialAudioGroup = 7;
constexpr int StereoWidthGroup = 4;

class SpatialLibrary : public testing::Test {
protected:
    void SetUp() override
    {
        effectstest::LoadSettingsText(folder_, "");
        WindowPort port;
        port.showMessageBox = [this](const std::wstring& text, const std::wstring& caption, MessageBoxIcon icon,
                                  MessageBoxButtons) {
            boxes_.push_back(caption + L" | " + text);
            EXPECT_EQ(icon, MessageBoxIcon::Error);
            return MessageBoxAnswer::Ok;
        };
        port.queueMessage = [this](WindowMessage message, int, long) {
            if (message == WindowMessage::SpatialAudioFault)
                ++faultMessages_;
        };
        InstallWindowPort(port);
        ASSERT_TRUE(InitAudioEngine());
    }
    void TearDown() override
    {
        ShutdownAudioEngine();
        RemoveWindowPort();
        for (int group = 0; group < EffectGroupCount; ++group)
            StoreEffectGroupSwitch(group, false);
    }

    void Play()
    {
        ReplacePlaylistAndPlay({effectstest::MakeTone(folder_, "tone.flac", 440, 30, 0.25).wstring()}, 0, true);
        ASSERT_NE(PlaybackStream, 0u);
    }

    TempFolder folder_;
    std::vector<std::wstring> boxes_;
    std::atomic<int> faultMessages_{0};
};

#ifdef LARKSPINDLE_PHONON_MISSING

TEST_F(SpatialLibrary, WithoutTheLibraryTurningOnShowsWhyAndSwitchesOffWhileTheRestIsBuilt)
{
    const std::wstring box = L"3D Audio Error | Failed to load libphonon.so from lib/ folder. Make sure libphonon.so "
                             L"is in the lib subfolder next to larkspindle.";
    StoreEffectGroupSwitch(SpatialAudioGroup, true);
    StoreEffectGroupSwitch(StereoWidthGroup, true);
    Play();
    EXPECT_EQ(boxes_, std::vector<std::wstring>{box});
    EXPECT_FALSE(IsEffectGroupEnabled(SpatialAudioGroup));
    EXPECT_EQ(ChannelEffectHandle(SpatialAudioMember), 0u);
    EXPECT_NE(ChannelEffectHandle(StereoWidthMember), 0u);
    EXPECT_NE(ChannelEffectHandle(SoftwareVolumeMember), 0u);
    // Every later attempt tells the same.
    SetEffectGroupEnabled(SpatialAudioGroup, true);
    EXPECT_EQ(boxes_, (std::vector<std::wstring>{box, box}));
    EXPECT_FALSE(IsEffectGroupEnabled(SpatialAudioGroup));
    EXPECT_EQ(BASS_ChannelIsActive(PlaybackStream), BASS_ACTIVE_PLAYING);
}

#else

// The speech service's module takes the text sentence by sentence: the spoken text is what its
// "say" lines hold, one after the other.
std::string Spoken(const SpeechCapture& capture)
{
    std::string text;
    for (const std::string& line : capture.Lines())
        if (line.rfind("say ", 0) == 0)
            text += line.substr(4);
    return text;
}

TEST_F(SpatialLibrary, AFailureInTheLibraryIsSpokenOnceAndPlaybackGoesOnDry)
{
    const std::string crash = "3D Audio crashed at step 5 dot 160 with exception 0x00000001. 120 is fill, 130 is "
                              "deinterleave, 150 is surround, 160 is binaural, 170 is done.";
    SpeechCapture capture;
    ASSERT_EQ(capture.StartError(), "");
    capture.Release();
    SetSpeechPendingNotifier([] {});
    InitSpeechQueue();
    StoreEffectGroupSwitch(SpatialAudioGroup, true);
    Play();
    EXPECT_TRUE(boxes_.empty());
    ASSERT_NE(ChannelEffectHandle(SpatialAudioMember), 0u);
    ASSERT_TRUE(WaitUntil([&] { return faultMessages_ > 0; }, std::chrono::seconds(20)));
    // The window runs the report on its own thread when the message arrives: here that is the test's.
    ReportSpatialAudioFault();
    DrainSpeechQueue();
    EXPECT_TRUE(WaitUntil([&] { return Spoken(capture) == crash; }, std::chrono::seconds(10))) << Spoken(capture);
    EXPECT_FALSE(IsEffectGroupEnabled(SpatialAudioGroup));
    EXPECT_EQ(ChannelEffectHandle(SpatialAudioMember), 0u);
    effectstest::ChainTap tap(PlaybackStream);
    EXPECT_GT(tap.LevelDb(0.5), -20.0);
    EXPECT_EQ(BASS_ChannelIsActive(PlaybackStream), BASS_ACTIVE_PLAYING);
    ReportSpatialAudioFault();
    DrainSpeechQueue();
    EXPECT_EQ(faultMessages_, 1);
    EXPECT_EQ(Spoken(capture), crash);
    ShutdownSpeechQueue();
    SetSpeechPendingNotifier({});
}

#endif

} // namespace
