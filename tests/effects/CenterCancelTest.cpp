// Centre cancel measured on decoded audio through its callback, as floats and as 16-bit samples,
// and the program's FFT it is built on.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "core/EffectParams.h"
#include "effects/CenterCancel.h"
#include "effects/ChainCallbacks.h"
#include "effects/FftRadix2.h"
#include "tests/effects/DspTestSupport.h"
#include "tests/support/AudioSignals.h"

namespace {

constexpr std::size_t Delay = 4095;
// The overlap-add reaches full strength once three hops after the first frame have passed.
constexpr std::size_t Settled = Delay + 4096;
constexpr std::size_t CancelFrames = Settled + 8192;

TEST(FftRadix2, ForwardThenInverseGivesTheInputBackAndAnImpulseIsFlat)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (int n : {2, 8, 2048, 4096}) {
        std::vector<std::complex<float>> data(n), original;
        for (auto& x : data)
            x = {value(random), value(random)};
        original = data;
        FftRadix2(data.data(), n, false);
        FftRadix2(data.data(), n, true);
        for (int i = 0; i < n; ++i)
            ASSERT_LT(std::abs(data[i] - original[i]), 1e-4f) << n << " at " << i;
    }
    // A delayed impulse: unit magnitude, phase turning by -2 pi k d / n (forward sign).
    std::vector<std::complex<float>> impulse(16);
    impulse[1] = 1.0f;
    FftRadix2(impulse.data(), 16, false);
    for (int k = 0; k < 16; ++k)
        EXPECT_LT(std::abs(impulse[k] - std::polar(1.0f, -2.0f * 3.1415927f * k / 16)), 1e-5f) << k;
}

class CenterCancel : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
        // The engine lives for the whole run; each case starts it fresh.
        CenterCancelProcessor::CreateInstance(44100);
        CenterCancelProcessor::Instance()->Init(44100, 4096);
    }
    void TearDown() override
    {
        BASS_Free();
        EffectParamValues[EffectParamId::CenterCancel] = 0.0f;
    }

    std::vector<float> Run(const std::vector<float>& in, float percent, int chans = 2)
    {
        EffectParamValues[EffectParamId::CenterCancel] = percent;
        return dsptest::ThroughDsp(folder_, in, chans, CenterCancelDsp, {GetParam(), 44100, 1000});
    }
    std::vector<float> Decoded(const std::vector<float>& in, int chans = 2)
    {
        return dsptest::ThroughDsp(folder_, in, chans, nullptr, {GetParam(), 44100, 1000});
    }

    TempFolder folder_;
};

TEST_P(CenterCancel, AmountZeroIsSampleExactAndMonoStreamsPassUntouched)
{
    const std::vector<float> tone = dsptest::StereoTone(5000, 440, 44100, 0.5f, 0.3f);
    EXPECT_EQ(Run(tone, 0), Decoded(tone));
    const std::vector<float> mono = dsptest::ChannelOf(tone, 0);
    EXPECT_EQ(Run(mono, 100, 1), Decoded(mono, 1));
}

TEST_P(CenterCancel, MinusOneGivesMonoAtOnce)
{
    const std::vector<float> tone = dsptest::StereoTone(3000, 440, 44100, 0.6f, -0.2f);
    const std::vector<float> in = Decoded(tone);
    const std::vector<float> out = Run(tone, -100);
    const float rounding = GetParam() ? 1e-6f : 2.0f / 32768;
    for (std::size_t f = 0; f < out.size() / 2; ++f) {
        ASSERT_NEAR(out[2 * f], (in[2 * f] + in[2 * f + 1]) / 2, rounding) << f;
        ASSERT_EQ(out[2 * f], out[2 * f + 1]) << f;
    }
}

TEST_P(CenterCancel, OneRemovesACentredToneAfterTheStartUpSilence)
{
    const std::vector<float> tone = dsptest::StereoTone(CancelFrames, 1000, 44100, 0.5f, 0.5f);
    const std::vector<float> out = Run(tone, 100);
    for (std::size_t i = 0; i < 2 * Delay; ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
    for (int channel : {0, 1})
        EXPECT_LT(dsptest::LevelDb(out, channel, Settled, CancelFrames), dsptest::LevelDb(tone, 0, 0, CancelFrames) - 40)
            << channel;
}

// Switched off in the middle of a tone and on again over silence (a callback of its own each
// time), the engine starts over: nothing of the tone it held comes back.
TEST_P(CenterCancel, SwitchedOnAgainItReplaysNothingOfBefore)
{
    const std::vector<float> tone = dsptest::StereoTone(CancelFrames, 440, 44100, 0.6f, 0.1f);
    ASSERT_GT(dsptest::LevelDb(Run(tone, 100), 0, Settled, CancelFrames), -20);
    const std::vector<float> out = Run(std::vector<float>(2 * CancelFrames, 0.0f), 100);
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
}

// One NaN in the input is taken as a silent sample, by the transform and by the narrowing.
TEST_P(CenterCancel, ANanSampleIsTakenAsSilence)
{
    std::vector<float> zeroed = dsptest::StereoTone(CancelFrames, 700, 44100, 0.5f, 0.2f);
    zeroed[2 * 5000 + 1] = 0.0f;
    std::vector<float> poisoned = zeroed;
    poisoned[2 * 5000 + 1] = std::nanf("");
    for (float percent : {100.0f, -50.0f}) {
        const std::vector<float> expected = Run(zeroed, percent);
        const std::vector<float> out = Run(poisoned, percent);
        ASSERT_EQ(out.size(), expected.size());
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], expected[i], 1e-6f) << percent << " % at " << i;
    }
}

// A left-only bin has half its magnitude in the centre (share 0.5), so its gain lies between 0.35
// and 0.65 with the phase: the left keeps (1 + g)/2 of the level, (1 - g)/2 leaks into the right.
// A tone in anti-phase has no centre at all (gain 1) and keeps its level exactly.
TEST_P(CenterCancel, WhatTheGainKeepsComesOutAtItsShare)
{
    const struct { float left, right; double leftLow, leftHigh, rightLow, rightHigh; } cases[] = {
        {0.5f, 0.0f, 0.675, 0.825, 0.175, 0.325},
        {0.5f, -0.5f, 0.99, 1.01, 0.99, 1.01},
    };
    for (const auto& c : cases) {
        CenterCancelProcessor::Instance()->Init(44100, 4096);
        const std::vector<float> tone = dsptest::StereoTone(CancelFrames, 1000, 44100, c.left, c.right);
        const std::vector<float> out = Run(tone, 100);
        const double inDb = dsptest::LevelDb(tone, 0, 0, CancelFrames);
        const double left = std::pow(10.0, (dsptest::LevelDb(out, 0, Settled, CancelFrames) - inDb) / 20);
        const double right = std::pow(10.0, (dsptest::LevelDb(out, 1, Settled, CancelFrames) - inDb) / 20);
        EXPECT_GT(left, c.leftLow) << c.right;
        EXPECT_LT(left, c.leftHigh) << c.right;
        EXPECT_GT(right, c.rightLow) << c.right;
        EXPECT_LT(right, c.rightHigh) << c.right;
    }
}

INSTANTIATE_TEST_SUITE_P(FloatAndInt16, CenterCancel, testing::Bool(),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "Float" : "Int16"; });

} // namespace
