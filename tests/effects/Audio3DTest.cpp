// 3D audio through its callback on decoded audio, rendered by lib/libphonon.so beside the test
// program: where a source sounds, how it moves, and how the rendered sound joins the dry one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "core/EffectParams.h"
#include "effects/Audio3DEngine.h"
#include "effects/SpatialAudioDsp.h"
#include "tests/effects/DspTestSupport.h"
#include "tests/support/AudioSignals.h"

namespace {

using namespace EffectParamId;

constexpr std::size_t SceneFrames = 16384;

std::vector<float> StereoNoise(std::size_t frames, float left, float right)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(-0.5f, 0.5f);
    std::vector<float> samples(2 * frames);
    for (std::size_t f = 0; f < frames; ++f) {
        const float s = value(random);
        samples[2 * f] = left * s;
        samples[2 * f + 1] = right * s;
    }
    return samples;
}

// The lag (frames) by which the right channel follows the left, where they correlate best.
int RightLag(const std::vector<float>& stereo)
{
    int best = 0;
    double bestSum = -1e30;
    const int frames = static_cast<int>(stereo.size() / 2);
    for (int lag = -60; lag <= 60; ++lag) {
        double sum = 0;
        for (int f = 1000; f < frames - 1000; ++f)
            sum += stereo[2 * f] * stereo[2 * (f + lag) + 1];
        if (sum > bestSum) {
            bestSum = sum;
            best = lag;
        }
    }
    return best;
}

float LargestStep(const std::vector<float>& stereo, std::size_t from)
{
    float largest = 0;
    for (std::size_t i = 2 * from + 2; i < stereo.size(); ++i)
        largest = std::max(largest, std::abs(stereo[i] - stereo[i - 2]));
    return largest;
}

class Audio3D : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
        ASSERT_TRUE(engine_->Init(44100)) << std::string(engine_->ErrorText().begin(), engine_->ErrorText().end());
        Fresh();
    }
    void TearDown() override
    {
        BASS_Free();
        for (int id : {SpatialBlend, SpatialWidth, SpatialRotation, SpatialMode, SpatialRearCenter})
            EffectParamValues[id] = FindEffectParamInfo(id)->defaultValue;
        engine_->SetMode(0);
    }

    // Starting the engine again at another rate clears the library's history and the engine's
    // queues.
    void Fresh(int mode = 0)
    {
        engine_->SetMode(mode);
        ASSERT_TRUE(engine_->Init(48000));
        ASSERT_TRUE(engine_->Init(44100));
    }

    std::vector<float> Run(const std::vector<float>& in, bool floats = true, int bufferFrames = 1000)
    {
        return dsptest::ThroughDsp(folder_, in, 2, SpatialAudioDsp, {floats, 44100, bufferFrames});
    }

    Audio3DEngine* engine_ = Audio3DEngine::Instance();
    TempFolder folder_;
};

TEST(DirectionFromAzimuth, AzimuthTurnsClockwiseFromAheadAndTheListenerOffsetMovesTheListener)
{
    const struct { float azimuth, x, y, z; PhononVector3 expected; } cases[] = {
        {0, 0, 0, 0, {0, 0, -1}}, {90, 0, 0, 0, {1, 0, 0}}, {-90, 0, 0, 0, {-1, 0, 0}},
        {180, 0, 0, 0, {0, 0, 1}}, {0, 0, 0, -2, {0, 0, 1}}, {90, 1, 0, 0, {0, 0, -1}},
        {0, 0, 1, -1, {0, -1, 0}},
    };
    for (const auto& c : cases) {
        const PhononVector3 d = DirectionFromAzimuth(c.azimuth, c.x, c.y, c.z);
        EXPECT_NEAR(d.x, c.expected.x, 1e-5f) << c.azimuth << " " << c.x << " " << c.z;
        EXPECT_NEAR(d.y, c.expected.y, 1e-5f) << c.azimuth << " " << c.x << " " << c.z;
        EXPECT_NEAR(d.z, c.expected.z, 1e-5f) << c.azimuth << " " << c.x << " " << c.z;
    }
}

// Width 90 puts the left input at -90 degrees and the right one at +90: the near ear is louder
// and hears the sound first.
TEST_F(Audio3D, ASourceOnOneSideIsLouderAndEarlierInTheNearEar)
{
    EffectParamValues[SpatialWidth] = 90;
    const struct { int mode; float left, right; bool leftLouder; } cases[] = {
        {0, 1, 0, true}, {0, 0, 1, false}, {1, 1, 0, true}, {1, 0, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " left " << c.left);
        Fresh(c.mode);
        const std::vector<float> out = Run(StereoNoise(SceneFrames, c.left, c.right));
        const double difference = dsptest::LevelDb(out, 0, 1000, SceneFrames) - dsptest::LevelDb(out, 1, 1000, SceneFrames);
        EXPECT_GT(c.leftLouder ? difference : -difference, 3.0);
        if (c.mode == 0) {
            const int lag = RightLag(out);
            EXPECT_GE(c.leftLouder ? lag : -lag, 8);
            EXPECT_LE(c.leftLouder ? lag : -lag, 45);
        }
    }
}

// A source that jumps between front left and back right while it plays: each change of direction
// crossfades over a block, so no step between samples is much larger than a still source at
// either place gives (switching filters at once jumps by up to the signal's whole swing).
TEST_F(Audio3D, AMovingSourceChangesTheOutputWithoutClicks)
{
    const std::vector<float> tone = dsptest::StereoTone(SceneFrames, 300, 44100, 0.5f, 0.0f);
    const float rotations[2] = {0, 180};
    float stillStep = 0;
    std::vector<std::vector<float>> still;
    for (float rotation : rotations) {
        EffectParamValues[SpatialRotation] = rotation;
        Fresh();
        still.push_back(Run(tone));
        stillStep = std::max(stillStep, LargestStep(still.back(), 2000));
    }
    ASSERT_GT(stillStep, 0.0f);
    ASSERT_NE(still[0], still[1]);
    const std::filesystem::path file = folder_ / "moving.wav";
    signals::WriteFloatWav(file, tone, 2, 44100);
    const std::uint32_t stream = BASS_StreamCreateFile(false, file.wstring().c_str(), 0, 0,
        BASS_UNICODE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    BASS_ChannelSetDSP(stream, SpatialAudioDsp, nullptr, 0);
    Fresh();
    std::vector<float> moving, buffer(2 * 300);
    for (int turn = 0; moving.size() < tone.size(); ++turn) {
        EffectParamValues[SpatialRotation] = rotations[turn % 2];
        const std::uint32_t got = BASS_ChannelGetData(stream, buffer.data(), 300 * 8);
        ASSERT_TRUE(got > 0 && got <= 300 * 8) << got;
        moving.insert(moving.end(), buffer.begin(), buffer.begin() + got / 4);
    }
    BASS_StreamFree(stream);
    EXPECT_LT(LargestStep(moving, 2000), 1.5f * stillStep);
    EXPECT_NE(moving, still[0]);
}

// A tone rendered while the mode switches between binaural and 5.1 and back: each switch
// crossfades, so nothing of it reaches above the tone's own residue through a high-pass, 50 dB
// below the tone; the switch still takes effect (the two modes place the tone differently).
TEST_F(Audio3D, SwitchingTheModeWhilePlayingDoesNotClick)
{
    EffectParamValues[SpatialWidth] = 90;
    const std::vector<float> tone = dsptest::StereoTone(3 * 44100, 440, 44100, 0.5f, 0.2f);
    const std::filesystem::path file = folder_ / "tone.wav";
    signals::WriteFloatWav(file, tone, 2, 44100);
    const std::uint32_t stream = BASS_StreamCreateFile(false, file.wstring().c_str(), 0, 0,
        BASS_UNICODE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    ASSERT_NE(stream, 0u);
    BASS_ChannelSetDSP(stream, SpatialAudioDsp, nullptr, 0);
    Fresh();
    std::vector<float> out, buffer(2 * 441);
    std::vector<std::size_t> switchedAt;
    for (int block = 1; out.size() < tone.size(); ++block) {
        const std::uint32_t got = BASS_ChannelGetData(stream, buffer.data(), 441 * 8);
        ASSERT_TRUE(got > 0 && got <= 441 * 8) << got;
        out.insert(out.end(), buffer.begin(), buffer.begin() + got / 4);
        if (block % 50 == 0) {
            engine_->SetMode(block / 50 % 2);
            switchedAt.push_back(out.size() / 2);
        }
    }
    BASS_StreamFree(stream);
    ASSERT_GE(switchedAt.size(), 4u);

    for (int channel : {0, 1}) {
        const std::vector<float> mono = dsptest::ChannelOf(out, channel);
        const std::vector<float> high = signals::HighPass(mono, 44100, 4000);
        const double toneDb = signals::PeakDb(signals::Slice(mono, 4410, mono.size()));
        EXPECT_LT(signals::PeakDb(signals::Slice(high, 4410, high.size())) - toneDb, -50) << "channel " << channel;
    }
    // The ears' level difference in the 0.1 s before the first switch (binaural) and before the
    // second (5.1).
    auto earDifference = [&](std::size_t at) {
        return dsptest::LevelDb(out, 0, at - 4410, at) - dsptest::LevelDb(out, 1, at - 4410, at);
    };
    EXPECT_GT(std::fabs(earDifference(switchedAt[0]) - earDifference(switchedAt[1])), 0.5);
}

// One NaN in the input is taken as a silent sample: the library's filters never see it.
TEST_F(Audio3D, ANanSampleIsTakenAsSilence)
{
    std::vector<float> zeroed = StereoNoise(8000, 0.8f, 0.5f);
    zeroed[2 * 3000] = 0.0f;
    std::vector<float> poisoned = zeroed;
    poisoned[2 * 3000] = std::nanf("");
    const std::vector<float> expected = Run(zeroed);
    Fresh();
    const std::vector<float> out = Run(poisoned);
    ASSERT_EQ(out.size(), expected.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], expected[i], 1e-6f) << i;
}

// The rendered sound lags 128 frames (silence first); blend b mixes b of it with 1 - b of the dry
// sound undelayed; 16-bit streams give the float result within rounding (the input's, as the
// filters spread it); blend 0 stays dry.
TEST_F(Audio3D, BlendMixesTheDelayedRenderWithTheDrySound)
{
    const std::vector<float> in = StereoNoise(8000, 0.8f, 0.5f);
    EffectParamValues[SpatialBlend] = 100;
    const std::vector<float> rendered = Run(in);
    for (std::size_t i = 0; i < 2 * Audio3DEngine::BlockFrames; ++i)
        ASSERT_EQ(rendered[i], 0.0f) << i;
    EXPECT_GT(dsptest::LevelDb(rendered, 0, 200, 8000), -20);
    Fresh();
    const std::vector<float> ints = Run(in, false);
    for (std::size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(ints[i], std::clamp(rendered[i], -1.0f, 1.0f), 16.0f / 32768) << i;
    EffectParamValues[SpatialBlend] = 25;
    Fresh();
    const std::vector<float> quarter = Run(in);
    for (std::size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(quarter[i], 0.25f * rendered[i] + 0.75f * in[i], 1e-5f) << i;
    EffectParamValues[SpatialBlend] = 0;
    EXPECT_EQ(Run(in), in);
}

} // namespace
