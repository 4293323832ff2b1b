// The convolution reverb measured on decoded audio through its callback, with impulse responses
// written as files and read by the engine's own loader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "core/EffectParams.h"
#include "effects/ChainCallbacks.h"
#include "effects/ConvolutionReverb.h"
#include "effects/PartitionedConvolution.h"
#include "tests/effects/DspTestSupport.h"
#include "tests/support/AudioSignals.h"
#include "tests/support/RunProcess.h"
#include "tests/support/WaitUntil.h"

// Allocations made on a thread while it counts them: the audio thread must make none.
namespace {
thread_local bool CountingAllocations = false;
thread_local int Allocations = 0;

void* CountedAllocation(std::size_t size) noexcept
{
    if (CountingAllocations)
        ++Allocations;
    return std::malloc(size == 0 ? 1 : size);
}

void* CountedOrThrow(std::size_t size)
{
    if (void* memory = CountedAllocation(size))
        return memory;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size) { return CountedOrThrow(size); }
void* operator new[](std::size_t size) { return CountedOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return CountedAllocation(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return CountedAllocation(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

constexpr std::size_t Latency = 1024; // one partition
constexpr std::size_t ReverbFrames = 12000;
constexpr int FlushFrames = 1 << 17;

std::vector<float> ReverbNoise(std::size_t frames)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-0.4f, 0.4f);
    std::vector<float> samples(2 * frames);
    for (float& s : samples)
        s = value(random);
    return samples;
}

class ConvolutionReverbTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr)); }
    void TearDown() override
    {
        BASS_Free();
        EffectParamValues[EffectParamId::ConvolutionMix] = 50.0f;
        EffectParamValues[EffectParamId::ConvolutionGain] = 0.0f;
    }

    // A response with one impulse per channel (a mono file when both are the same).
    std::wstring Response(std::size_t frames, std::size_t leftAt, float leftValue, std::size_t rightAt,
        float rightValue, int rate = 44100)
    {
        const bool mono = leftAt == rightAt && leftValue == rightValue;
        std::vector<float> samples(frames * (mono ? 1 : 2));
        samples[leftAt * (mono ? 1 : 2)] = leftValue;
        if (!mono)
            samples[rightAt * 2 + 1] = rightValue;
        const std::filesystem::path file = folder_ / ("ir" + std::to_string(++files_) + ".wav");
        signals::WriteFloatWav(file, samples, mono ? 1 : 2, rate);
        return file.wstring();
    }

    std::vector<float> Run(const std::vector<float>& in, float mix, float gain, bool floats = true)
    {
        EffectParamValues[EffectParamId::ConvolutionMix] = mix;
        EffectParamValues[EffectParamId::ConvolutionGain] = gain;
        // An engine that keeps its rate keeps its state, so the previous run's tail would sound at
        // the start: silence longer than any response here and its largest partition flushes it.
        ConvolutionReverb* reverb = ConvolutionReverb::Instance();
        reverb->Prepare(44100);
        EXPECT_TRUE(WaitUntil([&] { return reverb->IsReady(); }));
        std::vector<float> silence(2 * FlushFrames, 0.0f);
        reverb->Process(silence.data(), FlushFrames);
        return dsptest::ThroughDsp(folder_, in, 2, ConvolutionDsp, {floats, 44100, 1500});
    }

    // A stereo float decode stream at the rate, whose format the callback reads.
    std::uint32_t FloatStream(int rate)
    {
        const std::filesystem::path file = folder_ / "stream.wav";
        signals::WriteFloatWav(file, ReverbNoise(4096), 2, rate);
        return BASS_StreamCreateFile(false, file.wstring().c_str(), 0, 0,
            BASS_UNICODE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    }

    // out == dry x d + input delayed per channel x w, over every frame.
    void ExpectMix(const std::vector<float>& in, const std::vector<float>& out, std::size_t delayLeft,
        std::size_t delayRight, float dry, float wetLeft, float wetRight, float tolerance)
    {
        const std::size_t delays[2] = {delayLeft, delayRight};
        const float wets[2] = {wetLeft, wetRight};
        for (int c = 0; c < 2; ++c) {
            for (std::size_t f = 0; f < in.size() / 2; ++f) {
                const float delayed = f >= delays[c] ? in[2 * (f - delays[c]) + c] : 0.0f;
                ASSERT_NEAR(out[2 * f + c], dry * in[2 * f + c] + wets[c] * delayed, tolerance)
                    << "channel " << c << " frame " << f;
            }
        }
    }

    TempFolder folder_;
    int files_ = 0;
};

TEST_F(ConvolutionReverbTest, AUnitImpulseGivesTheDryLevelBackOnePartitionLate)
{
    ConvolutionReverb* reverb = ConvolutionReverb::Instance();
    ASSERT_TRUE(reverb->LoadImpulseResponse(Response(1024, 0, 1.0f, 0, 1.0f)));
    const std::vector<float> in = ReverbNoise(ReverbFrames);
    const std::vector<float> out = Run(in, 100, 0);
    ExpectMix(in, out, Latency, Latency, 0.0f, 1.0f, 1.0f, 1e-4f);
    for (int c = 0; c < 2; ++c)
        EXPECT_NEAR(dsptest::LevelDb(out, c, Latency, ReverbFrames), dsptest::LevelDb(in, c, 0, ReverbFrames - Latency), 0.1);
    EXPECT_EQ(Run(in, 0, 0), in);
}

// The second partition is in use (an impulse past frame 1024), each side has its own response,
// the gain scales the wet part alone and the mix shares dry and wet.
TEST_F(ConvolutionReverbTest, ADelayedImpulseGivesItsDelayAndGainWithMixAndGainAsSet)
{
    ASSERT_TRUE(ConvolutionReverb::Instance()->LoadImpulseResponse(Response(3000, 1500, 0.5f, 10, 0.25f)));
    const std::vector<float> in = ReverbNoise(ReverbFrames);
    const struct { float mix, gain, dry, wetFactor; } cases[] = {
        {100, 0, 0.0f, 1.0f}, {50, 20, 0.5f, 5.0f}, {25, -6, 0.75f, 0.25f * 0.501187f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mix);
        ExpectMix(in, Run(in, c.mix, c.gain), Latency + 1500, Latency + 10, c.dry, 0.5f * c.wetFactor,
            0.25f * c.wetFactor, 1e-4f);
    }
}

TEST_F(ConvolutionReverbTest, SixteenBitStreamsMatchTheFloatResultWithinRounding)
{
    ASSERT_TRUE(ConvolutionReverb::Instance()->LoadImpulseResponse(Response(2000, 700, 0.8f, 700, 0.8f)));
    const std::vector<float> in = ReverbNoise(ReverbFrames);
    const std::vector<float> floats = Run(in, 60, 3, true);
    const std::vector<float> ints = Run(in, 60, 3, false);
    ASSERT_EQ(floats.size(), ints.size());
    for (std::size_t i = 0; i < floats.size(); ++i)
        ASSERT_NEAR(ints[i], floats[i], 4.0f / 32768) << i;
}

// The response is converted to the stream's rate: 10 ms at 48 kHz stays 10 ms at 44.1 kHz.
TEST_F(ConvolutionReverbTest, AResponseOfAnotherRateIsResampledToTheStreams)
{
    ASSERT_TRUE(ConvolutionReverb::Instance()->LoadImpulseResponse(Response(4800, 480, 1.0f, 480, 1.0f, 48000)));
    std::vector<float> in(2 * ReverbFrames, 0.0f);
    in[2 * 100] = in[2 * 100 + 1] = 0.9f;
    const std::vector<float> out = Run(in, 100, 0);
    const std::vector<float> left = dsptest::ChannelOf(out, 0);
    const auto peak = std::max_element(left.begin(), left.end()) - left.begin();
    EXPECT_NEAR(static_cast<double>(peak), 100 + Latency + 441, 1.0);
}

// One NaN in the input is heard as one silent sample, not as silence as long as the response.
TEST_F(ConvolutionReverbTest, ANanSampleIsTakenAsSilence)
{
    ASSERT_TRUE(ConvolutionReverb::Instance()->LoadImpulseResponse(Response(30000, 20000, 0.5f, 100, 0.7f)));
    std::vector<float> zeroed = ReverbNoise(ReverbFrames);
    zeroed[2 * 3000] = 0.0f;
    std::vector<float> poisoned = zeroed;
    poisoned[2 * 3000] = std::nanf("");
    const std::vector<float> expected = Run(zeroed, 50, 0);
    const std::vector<float> out = Run(poisoned, 50, 0);
    ASSERT_EQ(out.size(), expected.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], expected[i], 1e-6f) << i;
}

TEST_F(ConvolutionReverbTest, RefusedFilesLeaveThePreviousResponseInUse)
{
    ConvolutionReverb* reverb = ConvolutionReverb::Instance();
    ASSERT_TRUE(reverb->LoadImpulseResponse(Response(1024, 0, 1.0f, 0, 1.0f)));
    EXPECT_EQ(reverb->LastLoadError(), L"");
    EXPECT_FALSE(reverb->LoadImpulseResponse(Response(21 * 44100, 5, 1.0f, 5, 1.0f)));
    EXPECT_EQ(reverb->LastLoadError(), L"The impulse response is longer than 20 seconds and was not loaded.");
    // Ten minutes, far past the bytes the loader would decode: refused for its length all the same.
    const std::filesystem::path tenMinutes = folder_ / "ten-minutes.wav";
    RunOrFail({"sox", "-n", "-r", "44100", "-c", "2", "-e", "floating-point", "-b", "32", tenMinutes.string(), "trim",
        "0", "600"});
    EXPECT_FALSE(reverb->LoadImpulseResponse(tenMinutes.wstring()));
    EXPECT_EQ(reverb->LastLoadError(), L"The impulse response is longer than 20 seconds and was not loaded.");
    const std::filesystem::path garbage = folder_ / "garbage.wav";
    WriteFileBytes(garbage, "RIFF this is no audio at all");
    for (const std::filesystem::path& unreadable : {garbage, folder_ / "missing.wav"}) {
        EXPECT_FALSE(reverb->LoadImpulseResponse(unreadable.wstring()));
        EXPECT_EQ(reverb->LastLoadError(), L"The impulse response file could not be read as audio and was not loaded.");
    }
    const std::vector<float> in = ReverbNoise(4000);
    ExpectMix(in, Run(in, 100, 0), Latency, Latency, 0.0f, 1.0f, 1.0f, 1e-4f);
}

// Taps on both sides of every boundary between partition sizes (15360 and 130048 frames into the
// response), different per side, against a direct convolution; buffers of uneven sizes.
TEST(PartitionedConvolutionTest, EqualsADirectConvolutionAcrossEveryPartitionSize)
{
    const std::size_t length = 140000;
    const std::size_t tapsLeft[] = {0, 1, 1023, 1024, 5000, 15359, 15360, 16383, 70000, 130047, 130048, 139999};
    const std::size_t tapsRight[] = {3, 2048, 15361, 30000, 129999, 131072, 135000};
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-0.5f, 0.5f);
    std::vector<float> left(length, 0.0f), right(length - 1000, 0.0f);
    for (std::size_t at : tapsLeft)
        left[at] = value(random);
    for (std::size_t at : tapsRight)
        right[at] = value(random);
    const std::vector<std::size_t> taps[2] = {{std::begin(tapsLeft), std::end(tapsLeft)},
        {std::begin(tapsRight), std::end(tapsRight)}};
    PartitionedConvolution engine(left, right, 44100);

    const std::size_t frames = length + 8000;
    const std::vector<float> in = ReverbNoise(frames);
    std::vector<float> out = in;
    const int buffers[] = {1000, 37, 4096, 1024, 513};
    for (std::size_t at = 0, b = 0; at < frames; ++b) {
        const int count = static_cast<int>(std::min<std::size_t>(buffers[b % 5], frames - at));
        engine.Process(out.data() + 2 * at, count, 1.0f, 0.0f);
        at += static_cast<std::size_t>(count);
    }
    for (int c = 0; c < 2; ++c) {
        const std::vector<float>& response = c == 0 ? left : right;
        for (std::size_t f = 0; f < frames; ++f) {
            double expected = 0.0;
            for (std::size_t k : taps[c])
                if (k + Latency <= f)
                    expected += response[k] * in[2 * (f - Latency - k) + c];
            ASSERT_NEAR(out[2 * f + c], expected, 2e-4) << "channel " << c << " frame " << f;
        }
    }
}

// While a long response is resampled and transformed, the callback keeps the sound going without
// allocating or waiting; the new response is heard only once its engine is built, and a first
// stream at another rate asks for a new engine without building it in the callback.
TEST_F(ConvolutionReverbTest, TheCallbackNeverAllocatesWhileALongResponseIsPrepared)
{
    ConvolutionReverb* reverb = ConvolutionReverb::Instance();
    EffectParamValues[EffectParamId::ConvolutionMix] = 100.0f;
    const std::uint32_t stream = FloatStream(96000);
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(reverb->LoadImpulseResponse(Response(1024, 0, 1.0f, 0, 1.0f, 96000)));
    const std::wstring longResponse = Response(static_cast<std::size_t>(19.5 * 48000), 4800, 1.0f, 4800, 1.0f, 48000);
    ASSERT_TRUE(reverb->LoadImpulseResponse(longResponse));

    // An impulse every buffer; the wet sound's delay tells which response is in use.
    std::vector<float> buffer(2 * 1024);
    auto callback = [&] {
        std::fill(buffer.begin(), buffer.end(), 0.0f);
        buffer[0] = buffer[1] = 1.0f;
        CountingAllocations = true;
        ConvolutionDsp(0, stream, buffer.data(), static_cast<std::uint32_t>(buffer.size() * 4), nullptr);
        CountingAllocations = false;
    };
    EXPECT_TRUE(WaitUntil([&] {
        callback();
        return reverb->IsReady();
    }));
    EXPECT_EQ(Allocations, 0);
    // The long response, resampled to the stream's rate: each impulse is heard 9600 frames late.
    std::vector<float> left;
    for (int b = 0; b < 16; ++b) {
        callback();
        for (std::size_t f = 0; f < 1024; ++f)
            left.push_back(buffer[2 * f]);
    }
    EXPECT_EQ(Allocations, 0);
    for (std::size_t block = 12; block < 16; ++block) {
        const auto begin = left.begin() + static_cast<std::ptrdiff_t>(block * 1024);
        const auto peak = std::max_element(begin, begin + 1024) - begin;
        EXPECT_NEAR(static_cast<double>(peak), (Latency + 9600) % 1024, 1.0) << block;
        EXPECT_GT(*(begin + peak), 0.5f);
    }
    BASS_StreamFree(stream);
}

// A long response still being built when the sound starts: the sound passes dry, then the reverb
// rises to its level without a jump once its engine comes in.
TEST_F(ConvolutionReverbTest, AnEngineThatComesInWhileTheSoundPlaysDryFadesIn)
{
    ConvolutionReverb* reverb = ConvolutionReverb::Instance();
    EffectParamValues[EffectParamId::ConvolutionMix] = 50.0f;
    EffectParamValues[EffectParamId::ConvolutionGain] = 12.0f;
    const std::uint32_t stream = FloatStream(44100);
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(reverb->LoadImpulseResponse(Response(static_cast<std::size_t>(19.5 * 44100), 0, 1.0f, 0, 1.0f)));

    // A steady level, so that any jump in the mix shows as a step between two samples.
    std::vector<float> left;
    std::vector<float> buffer(2 * 1024);
    auto callback = [&] {
        std::fill(buffer.begin(), buffer.end(), 0.25f);
        ConvolutionDsp(0, stream, buffer.data(), static_cast<std::uint32_t>(buffer.size() * 4), nullptr);
        for (std::size_t f = 0; f < 1024; ++f)
            left.push_back(buffer[2 * f]);
    };
    callback();
    EXPECT_FLOAT_EQ(*std::max_element(left.begin(), left.end()), 0.25f) << "dry while the engine is built";
    EXPECT_TRUE(WaitUntil([&] {
        callback();
        return reverb->IsReady();
    }));
    for (int b = 0; b < 12; ++b)
        callback();

    float largestStep = 0.0f;
    for (std::size_t f = 1; f < left.size(); ++f)
        largestStep = std::max(largestStep, std::fabs(left[f] - left[f - 1]));
    EXPECT_LT(largestStep, 0.01f);
    // Half the dry level and half the wet at +12 dB.
    EXPECT_NEAR(left.back(), 0.25f * (0.5f + 0.5f * std::pow(10.0f, 12.0f / 20.0f)), 0.005f);
    BASS_StreamFree(stream);
}

} // namespace
