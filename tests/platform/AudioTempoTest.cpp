// Tempo streams over SoundTouch: tempo, pitch and rate change what comes out; length, position
// and tags are the source's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "platform/audio/AudioLibrary.h"
#include "tests/platform/AudioTestSupport.h"
#include "tests/support/TempFolder.h"

using namespace audiotest;

namespace {

constexpr std::uint32_t TempoDecodeFlags = BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_FX_FREESOURCE;

class AudioTempo : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeTone(folder / "tone.flac", 441, 4.0);
        source = OpenFile(folder / "tone.flac");
        ASSERT_NE(source, 0u);
        tempo = BASS_FX_TempoCreate(source, TempoDecodeFlags);
        ASSERT_NE(tempo, 0u) << BASS_ErrorGetCode();
    }

    // Seconds of output, and its frequency measured in the middle.
    std::pair<double, double> Measure()
    {
        std::vector<float> left = ChannelOf(DecodeAll(tempo), 2, 0);
        double seconds = left.size() / 44100.0;
        std::vector<float> middle(left.begin() + left.size() / 4, left.begin() + left.size() * 3 / 4);
        return {seconds, ZeroCrossingFrequency(middle, 44100)};
    }

    TempFolder folder;
    QuietDevice device;
    std::uint32_t source = 0;
    std::uint32_t tempo = 0;
};

TEST_F(AudioTempo, UnchangedSettingsKeepLengthAndPitch)
{
    auto [seconds, frequency] = Measure();
    EXPECT_NEAR(seconds, 4.0, 0.05);
    EXPECT_NEAR(frequency, 441, 1.5);
}

TEST_F(AudioTempo, TempoHundredHalvesTheDurationAtTheSamePitch)
{
    ASSERT_TRUE(BASS_ChannelSetAttribute(tempo, BASS_ATTRIB_TEMPO, 100));
    auto [seconds, frequency] = Measure();
    EXPECT_NEAR(seconds, 2.0, 0.05);
    EXPECT_NEAR(frequency, 441, 2);
}

TEST_F(AudioTempo, PitchTwelveDoublesTheFrequencyAtTheSameDuration)
{
    ASSERT_TRUE(BASS_ChannelSetAttribute(tempo, BASS_ATTRIB_TEMPO_PITCH, 12));
    auto [seconds, frequency] = Measure();
    EXPECT_NEAR(seconds, 4.0, 0.05);
    EXPECT_NEAR(frequency, 882, 3);
}

TEST_F(AudioTempo, TempoFrequencyChangesSpeedAndPitchTogether)
{
    ASSERT_TRUE(BASS_ChannelSetAttribute(tempo, BASS_ATTRIB_TEMPO_FREQ, 88200));
    auto [seconds, frequency] = Measure();
    EXPECT_NEAR(seconds, 2.0, 0.05);
    EXPECT_NEAR(frequency, 882, 3);
}

TEST_F(AudioTempo, PositionAndLengthAreInSourceTime)
{
    ASSERT_TRUE(BASS_ChannelSetAttribute(tempo, BASS_ATTRIB_TEMPO, 100));
    EXPECT_EQ(BASS_ChannelGetLength(tempo, BASS_POS_BYTE), BASS_ChannelGetLength(source, BASS_POS_BYTE));
    DecodeFrames(tempo, 44100); // one second of output is two of the source
    double position = BASS_ChannelBytes2Seconds(tempo, BASS_ChannelGetPosition(tempo, BASS_POS_BYTE));
    EXPECT_NEAR(position, 2.0, 0.1);

    std::uint64_t target = BASS_ChannelSeconds2Bytes(tempo, 3.0);
    ASSERT_TRUE(BASS_ChannelSetPosition(tempo, target, BASS_POS_BYTE | BASS_POS_FLUSH));
    EXPECT_EQ(BASS_ChannelGetPosition(tempo, BASS_POS_BYTE), target);
    auto [seconds, frequency] = Measure();
    EXPECT_NEAR(seconds, 0.5, 0.05); // the one second left, at twice the tempo
    EXPECT_NEAR(frequency, 441, 3);
}

TEST_F(AudioTempo, TheSourceAnswersUntilTheTempoStreamIsFreedAndGoesWithIt)
{
    float bitrate = 0;
    ASSERT_TRUE(BASS_ChannelGetAttribute(tempo, BASS_ATTRIB_BITRATE, &bitrate));
    EXPECT_GT(bitrate, 0);
    BASS_CHANNELINFO info{};
    EXPECT_TRUE(BASS_ChannelGetInfo(source, &info));
    EXPECT_EQ(info.freq, 44100u);
    EXPECT_TRUE(BASS_ChannelGetAttribute(source, BASS_ATTRIB_BITRATE, &bitrate));
    EXPECT_TRUE(BASS_ChannelGetInfo(tempo, &info));
    EXPECT_EQ(info.chans, 2u);
    ASSERT_TRUE(BASS_StreamFree(tempo));
    EXPECT_FALSE(BASS_ChannelGetInfo(source, &info));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

TEST_F(AudioTempo, OptionsAreKeptAndOnlyDecodeChannelsCanBeASource)
{
    const struct {
        std::uint32_t attrib;
        float value;
    } options[] = {
        {BASS_ATTRIB_TEMPO_OPTION_USE_AA_FILTER, 0}, {BASS_ATTRIB_TEMPO_OPTION_AA_FILTER_LENGTH, 64},
        {BASS_ATTRIB_TEMPO_OPTION_USE_QUICKALGO, 1}, {BASS_ATTRIB_TEMPO_OPTION_SEQUENCE_MS, 40},
        {BASS_ATTRIB_TEMPO_OPTION_SEEKWINDOW_MS, 15}, {BASS_ATTRIB_TEMPO_OPTION_OVERLAP_MS, 8},
        {BASS_ATTRIB_TEMPO_OPTION_PREVENT_CLICK, 1},
    };
    for (const auto& option : options) {
        ASSERT_TRUE(BASS_ChannelSetAttribute(tempo, option.attrib, option.value)) << option.attrib;
        float value = -1;
        ASSERT_TRUE(BASS_ChannelGetAttribute(tempo, option.attrib, &value));
        EXPECT_EQ(value, option.value) << option.attrib;
    }
    // With a click-free change in the middle the output is still the whole tone.
    DecodeFrames(tempo, 44100);
    ASSERT_TRUE(BASS_ChannelSetAttribute(tempo, BASS_ATTRIB_TEMPO, 50));
    auto [seconds, frequency] = Measure();
    EXPECT_NEAR(seconds, 2.0, 0.1);
    EXPECT_NEAR(frequency, 441, 3);

    std::uint32_t playing = OpenFile(folder / "tone.flac", BASS_UNICODE | BASS_SAMPLE_FLOAT);
    EXPECT_EQ(BASS_FX_TempoCreate(playing, TempoDecodeFlags), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DECODE);
    EXPECT_FALSE(BASS_ChannelSetAttribute(source, BASS_ATTRIB_TEMPO, 10));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLTYPE);
}

// The largest step between neighbouring samples of one side of interleaved stereo.
float LargestStep(const std::vector<float>& stereo)
{
    float largest = 0;
    for (std::size_t i = 2; i < stereo.size(); ++i)
        largest = std::max(largest, std::fabs(stereo[i] - stereo[i - 2]));
    return largest;
}

std::uint64_t PositionOf(std::uint32_t channel)
{
    return BASS_ChannelGetPosition(channel, BASS_POS_BYTE) / (2 * sizeof(float));
}

// At unity the source's samples come out as they are; changing the tempo into and out of that
// neither clicks nor moves the position, and once back at unity the samples are the source's
// again, from where the position says.
TEST_F(AudioTempo, SwitchingBetweenUnityAndProcessingNeitherClicksNorMovesThePosition)
{
    std::uint32_t reference = OpenFile(folder / "tone.flac");
    const std::vector<float> original = DecodeAll(reference);
    std::vector<float> out = DecodeFrames(tempo, 22050);
    ASSERT_EQ(out.size(), 2u * 22050);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), original.begin()));

    for (float change : {30.0f, 0.0f, -20.0f, 0.0f}) {
        const std::uint64_t before = PositionOf(tempo);
        ASSERT_TRUE(BASS_ChannelSetAttribute(tempo, BASS_ATTRIB_TEMPO, change));
        EXPECT_NEAR(static_cast<double>(PositionOf(tempo)), static_cast<double>(before), 44) << change;
        const std::vector<float> part = DecodeFrames(tempo, 11025);
        ASSERT_EQ(part.size(), 2u * 11025);
        if (change == 0.0f) {
            // Past the crossfade the samples are the source's from the position at the change.
            const std::size_t fade = 2 * 256;
            EXPECT_TRUE(std::equal(part.begin() + fade, part.end(), original.begin() + 2 * before + fade)) << change;
        }
        out.insert(out.end(), part.begin(), part.end());
    }
    EXPECT_LE(LargestStep(out), LargestStep(original) * 1.25f);
}

// A DSP that holds the channel's processing until released, as a long decode or stretch does.
struct HeldDsp {
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;

    static void Proc(std::uint32_t, std::uint32_t, void*, std::uint32_t, void* user)
    {
        auto* self = static_cast<HeldDsp*>(user);
        std::unique_lock guard(self->lock);
        self->entered = true;
        self->changed.notify_all();
        self->changed.wait(guard, [&] { return self->released; });
    }

    void WaitEntered()
    {
        std::unique_lock guard(lock);
        changed.wait(guard, [&] { return entered; });
    }

    void Release()
    {
        std::lock_guard guard(lock);
        released = true;
        changed.notify_all();
    }
};

// The window asks for length and bit rate every tick: they answer while a refill holds the
// stream.
TEST_F(AudioTempo, LengthAndBitRateAnswerWhileTheStreamIsBusyProcessing)
{
    HeldDsp dsp;
    ASSERT_NE(BASS_ChannelSetDSP(tempo, HeldDsp::Proc, &dsp, 0), 0u);
    std::thread reader([&] { DecodeFrames(tempo, 1024); });
    dsp.WaitEntered();
    auto answers = std::async(std::launch::async, [&] {
        float bitrate = 0;
        bool answered = BASS_ChannelGetAttribute(tempo, BASS_ATTRIB_BITRATE, &bitrate);
        return std::make_pair(answered ? bitrate : -1.0f, BASS_ChannelGetLength(tempo, BASS_POS_BYTE));
    });
    const bool prompt = answers.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    dsp.Release();
    reader.join();
    ASSERT_TRUE(prompt);
    const auto [bitrate, length] = answers.get();
    EXPECT_GT(bitrate, 0);
    EXPECT_EQ(length, BASS_ChannelSeconds2Bytes(tempo, 4.0));
}

} // namespace
