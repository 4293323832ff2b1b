// Tempo streams over sources past SoundTouch's own limits (more channels than it takes, rates
// above 192 kHz, DSD) and with every anti-alias filter length the settings allow.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/audio/AudioLibrary.h"
#include "tests/platform/AudioTestSupport.h"
#include "tests/support/TempFolder.h"

using namespace audiotest;

namespace {

constexpr std::uint32_t LimitsDecodeFlags = BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_FX_FREESOURCE;

struct SourceCase {
    const char* name;
    int chans;
    int rate; // as the file decodes
};

void PrintTo(const SourceCase& source, std::ostream* out)
{
    *out << source.name;
}

const SourceCase Sources[] = {
    {"sixteen.wav", 16, 44100},
    {"seventeen.wav", 17, 44100},
    {"twentyfour.wav", 24, 44100},
    {"high.wav", 2, 384000},
    {"dsd.dsf", 2, 352800},
};

class AudioTempoLimits : public ::testing::TestWithParam<SourceCase> {
protected:
    TempFolder folder;
    QuietDevice device;
};

// At tempo +50 the item lasts two thirds of its length, at its own pitch, folded to stereo and
// at the source's rate, so that the program's rate arithmetic over the source's rate holds.
TEST_P(AudioTempoLimits, PlaysToTheEndFoldedToStereoAtTheSourcesRate)
{
    const SourceCase& source = GetParam();
    auto file = folder / source.name;
    constexpr double Seconds = 1.5;
    if (file.extension() == ".dsf")
        MakeDsf(file, 441, Seconds);
    else
        MakeChannelsTone(file, source.chans, source.rate, 441, Seconds);
    std::uint32_t decoder = OpenFile(file);
    ASSERT_NE(decoder, 0u) << BASS_ErrorGetCode();
    BASS_CHANNELINFO info{};
    ASSERT_TRUE(BASS_ChannelGetInfo(decoder, &info));
    ASSERT_EQ(info.chans, static_cast<std::uint32_t>(source.chans));
    ASSERT_EQ(info.freq, static_cast<std::uint32_t>(source.rate));

    std::uint32_t tempo = BASS_FX_TempoCreate(decoder, LimitsDecodeFlags);
    ASSERT_NE(tempo, 0u) << BASS_ErrorGetCode();
    ASSERT_TRUE(BASS_ChannelSetAttribute(tempo, BASS_ATTRIB_TEMPO, 50));
    ASSERT_TRUE(BASS_ChannelGetInfo(tempo, &info));
    EXPECT_EQ(info.chans, 2u);
    EXPECT_EQ(info.freq, static_cast<std::uint32_t>(source.rate));
    EXPECT_NEAR(BASS_ChannelBytes2Seconds(tempo, BASS_ChannelGetLength(tempo, BASS_POS_BYTE)), Seconds, 0.01);

    std::vector<float> samples = DecodeAll(tempo);
    double seconds = static_cast<double>(samples.size() / 2) / source.rate;
    EXPECT_NEAR(seconds, Seconds / 1.5, 0.05);
    for (int side = 0; side < 2; ++side) {
        std::vector<float> channel = ChannelOf(samples, 2, side);
        ASSERT_GT(channel.size(), static_cast<std::size_t>(source.rate) * 3 / 4);
        std::vector<float> middle(channel.begin() + source.rate / 4, channel.begin() + source.rate * 3 / 4);
        EXPECT_TRUE(ToneDominates(middle, source.rate, 441)) << "side " << side;
        EXPECT_GT(Rms(middle), 0.2) << "side " << side;
    }
    EXPECT_TRUE(BASS_StreamFree(tempo));
}

INSTANTIATE_TEST_SUITE_P(Sources, AudioTempoLimits, ::testing::ValuesIn(Sources),
    [](const auto& info) { return std::filesystem::path(info.param.name).stem().string(); });

// SoundTouch's filter takes lengths in steps of 8 only; the settings allow any from 8 to 128,
// which come to the nearest step, and the stream plays its tone an octave up with each.
TEST(AudioTempoFilterLength, EveryLengthTheSettingsAllowPlays)
{
    TempFolder folder;
    QuietDevice device;
    MakeTone(folder / "tone.wav", 441, 0.3);
    for (int length = 8; length <= 128; ++length) {
        SCOPED_TRACE(length);
        std::uint32_t decoder = OpenFile(folder / "tone.wav");
        std::uint32_t tempo = BASS_FX_TempoCreate(decoder, LimitsDecodeFlags);
        ASSERT_NE(tempo, 0u);
        ASSERT_TRUE(BASS_ChannelSetAttribute(tempo, BASS_ATTRIB_TEMPO_OPTION_USE_AA_FILTER, 1));
        ASSERT_TRUE(BASS_ChannelSetAttribute(tempo, BASS_ATTRIB_TEMPO_OPTION_AA_FILTER_LENGTH,
            static_cast<float>(length)));
        ASSERT_TRUE(BASS_ChannelSetAttribute(tempo, BASS_ATTRIB_TEMPO_PITCH, 12));
        float taken = 0;
        ASSERT_TRUE(BASS_ChannelGetAttribute(tempo, BASS_ATTRIB_TEMPO_OPTION_AA_FILTER_LENGTH, &taken));
        EXPECT_EQ(static_cast<int>(taken) % 8, 0);
        EXPECT_LE(std::abs(taken - length), 4);
        std::vector<float> left = ChannelOf(DecodeAll(tempo), 2, 0);
        ASSERT_GT(left.size(), 8000u);
        std::vector<float> middle(left.begin() + 2000, left.end() - 2000);
        EXPECT_NEAR(ZeroCrossingFrequency(middle, 44100), 882, 6);
        BASS_StreamFree(tempo);
    }
}

} // namespace
