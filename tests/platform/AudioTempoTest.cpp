// Tempo streams over SoundTouch: tempo, pitch and rate change what comes out; length, position
// and tags are the source's.
#include <gtest/gtest.h>

#include <cmath>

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

} // namespace
