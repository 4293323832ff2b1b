// With nothing to hear the output rests: no stream runs at the sound server and device 0's clock
// stops; the next play starts it again and is heard whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/audio/AudioLibrary.h"
#include "tests/platform/AudioTestSupport.h"
#include "tests/support/PulseCapture.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

using namespace audiotest;
using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t IdlePlayFlags = BASS_UNICODE | BASS_SAMPLE_FLOAT;

// Seconds of the recording in 10 ms windows that sound.
double HeardSeconds(const std::vector<float>& stereo)
{
    constexpr std::size_t Window = PulseCapture::Rate / 100;
    std::size_t sounding = 0;
    for (std::size_t at = 0; at + 2 * Window <= stereo.size(); at += 2 * Window) {
        float peak = 0;
        for (std::size_t i = at; i < at + 2 * Window; ++i)
            peak = std::max(peak, std::fabs(stereo[i]));
        sounding += peak > 0.1f ? 1 : 0;
    }
    return static_cast<double>(sounding) / 100.0;
}

TEST(AudioIdle, NoStreamRunsAtTheServerWhileNothingPlaysAndPlaysAfterRestAreHeardWhole)
{
    TempFolder folder;
    PulseCapture capture;
    ScopedEnvironment driver{"SDL_AUDIODRIVER", "pulseaudio"};
    ASSERT_EQ(capture.StartError(), "");
    MakeTone(folder / "tone.flac", 441, 1.0);
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
    auto resting = [&] { return capture.SinkInputs() == std::optional<std::string>(""); };
    ASSERT_TRUE(WaitUntil(resting, 10s));
    ASSERT_EQ(capture.StartRecording(), "");

    std::uint32_t stream = OpenFile(folder / "tone.flac", IdlePlayFlags);
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(BASS_ChannelPlay(stream, false));
    EXPECT_FALSE(resting());
    ASSERT_TRUE(WaitUntilStopped(stream));
    // Paused, it rests too; played on, the rest of the tone is heard.
    ASSERT_TRUE(BASS_ChannelPlay(stream, true));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(BASS_ChannelPause(stream));
    ASSERT_TRUE(WaitUntil(resting, 10s));
    ASSERT_TRUE(BASS_ChannelPlay(stream, false));
    ASSERT_TRUE(WaitUntilStopped(stream));
    std::this_thread::sleep_for(600ms);
    const std::vector<float> recording = capture.StopRecording();
    EXPECT_TRUE(WaitUntil(resting, 10s));
    BASS_Free();

    // The whole tone, then the whole tone again around the pause.
    EXPECT_NEAR(HeardSeconds(recording), 2.0, 0.06);
}

TEST(AudioIdle, TheSilentDevicePlaysAfterItsClockRested)
{
    TempFolder folder;
    MakeTone(folder / "tone.flac", 441, 0.5);
    QuietDevice device;
    std::this_thread::sleep_for(2500ms);
    std::uint32_t stream = OpenFile(folder / "tone.flac", IdlePlayFlags);
    ASSERT_TRUE(BASS_ChannelPlay(stream, false));
    ASSERT_TRUE(WaitUntilStopped(stream));
}

} // namespace
