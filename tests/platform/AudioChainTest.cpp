// User streams, DSP callbacks and effects: what runs on the update thread, in which order, and
// what removal guarantees.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/AudioLibrary.h"
#include "platform/audio/ChannelEffect.h"
#include "tests/platform/AudioTestSupport.h"
#include "tests/support/AudioSignals.h"
#include "tests/support/TempFolder.h"

using namespace audiotest;
using namespace std::chrono_literals;

namespace {

// What the callbacks saw, filled on the update thread.
struct Journal {
    std::mutex lock;
    std::vector<int> order;               // guarded by lock
    std::vector<std::thread::id> threads; // guarded by lock
    std::atomic<int> procCalls{0};
    std::atomic<int> removedCalls{0};
    std::uint32_t selfRemoving = 0;
    std::uint32_t stream = 0;

    void Note(int id)
    {
        std::lock_guard guard(lock);
        // The cap keeps the record bounded while callbacks keep coming during the test's waits;
        // the first blocks, which the tests read, all fit.
        if (order.size() < 400) {
            order.push_back(id);
            threads.push_back(std::this_thread::get_id());
        }
    }
};

// The callbacks are plain functions given no user data, so they reach the current test's Journal
// through this pointer, set in SetUp and cleared in TearDown.
Journal* journal = nullptr;

// A user stream's procedure: notes 0, fills the whole block with zeros and returns its full length
// without the end flag.
std::uint32_t SilenceProc(std::uint32_t, void* buffer, std::uint32_t length, void*)
{
    journal->Note(0);
    ++journal->procCalls;
    std::memset(buffer, 0, length);
    return length;
}

// Each Id is its own function, so one DSP can be told from another in the recorded order.
template <int Id>
void NotingDsp(std::uint32_t, std::uint32_t, void*, std::uint32_t, void*)
{
    journal->Note(Id);
}

// Notes 9 only when the channel reads as stereo, then removes itself from within its own call; the
// first test expects that to happen once.
void SelfRemovingDsp(std::uint32_t handle, std::uint32_t channel, void*, std::uint32_t, void*)
{
    BASS_CHANNELINFO info{};
    if (BASS_ChannelGetInfo(channel, &info) && info.chans == 2)
        journal->Note(9);
    BASS_ChannelRemoveDSP(channel, handle);
}

void CountingDsp(std::uint32_t, std::uint32_t, void*, std::uint32_t, void*)
{
    ++journal->removedCalls;
}

// Polls every 10 ms up to 500 times, about five seconds at most, and reports the condition as it
// stands after the last wait.
bool WaitForCalls(const std::function<bool()>& done)
{
    for (int i = 0; i < 500 && !done(); ++i)
        std::this_thread::sleep_for(10ms);
    return done();
}

class AudioChain : public ::testing::Test {
protected:
    void SetUp() override { journal = &record; }
    void TearDown() override { journal = nullptr; }

    QuietDevice device;
    Journal record;
};

TEST_F(AudioChain, StreamProcedureAndDspsRunOnTheUpdateThreadInPriorityOrder)
{
    std::uint32_t stream = BASS_StreamCreate(44100, 2, BASS_SAMPLE_FLOAT, SilenceProc, nullptr);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    // Priorities 1, 5, 5, -3 and 100: the expected order runs from the highest priority down, and
    // of the two at 5 the one set first runs first.
    ASSERT_NE(BASS_ChannelSetDSP(stream, NotingDsp<1>, nullptr, 1), 0u);
    ASSERT_NE(BASS_ChannelSetDSP(stream, NotingDsp<5>, nullptr, 5), 0u);
    ASSERT_NE(BASS_ChannelSetDSP(stream, NotingDsp<6>, nullptr, 5), 0u); // after the other 5
    ASSERT_NE(BASS_ChannelSetDSP(stream, NotingDsp<-3>, nullptr, -3), 0u);
    ASSERT_NE(BASS_ChannelSetDSP(stream, SelfRemovingDsp, nullptr, 100), 0u);
    ASSERT_TRUE(BASS_ChannelPlay(stream, false));
    ASSERT_TRUE(WaitForCalls([&] { return record.procCalls >= 3; }));
    BASS_ChannelStop(stream);
    BASS_StreamFree(stream);

    std::lock_guard guard(record.lock);
    // The first block: the stream procedure, then the self-removing DSP once, then by priority.
    ASSERT_GE(record.order.size(), 11u);
    EXPECT_EQ(std::vector<int>(record.order.begin(), record.order.begin() + 6), (std::vector<int>{0, 9, 5, 6, 1, -3}));
    // Entries six to ten are the second block, the same without 9 because the self-removing DSP is
    // gone.
    EXPECT_EQ(std::vector<int>(record.order.begin() + 6, record.order.begin() + 11), (std::vector<int>{0, 5, 6, 1, -3}));
    EXPECT_EQ(std::count(record.order.begin(), record.order.end(), 9), 1);
    // Every callback ran on one thread, and not on the test's.
    for (std::thread::id id : record.threads) {
        EXPECT_EQ(id, record.threads.front());
        EXPECT_NE(id, std::this_thread::get_id());
    }
}

TEST_F(AudioChain, ADspRemovedFromAnotherThreadNeverRunsAgain)
{
    std::uint32_t stream = BASS_StreamCreate(44100, 2, BASS_SAMPLE_FLOAT, SilenceProc, nullptr);
    std::uint32_t dsp = BASS_ChannelSetDSP(stream, CountingDsp, nullptr, 0);
    ASSERT_TRUE(BASS_ChannelSetAttribute(stream, BASS_ATTRIB_BUFFER, 0.05f)); // short buffer, many calls
    ASSERT_TRUE(BASS_ChannelPlay(stream, false));
    ASSERT_TRUE(WaitForCalls([&] { return record.removedCalls >= 3; }));
    // Removed from the test thread while the update thread keeps calling it.
    ASSERT_TRUE(BASS_ChannelRemoveDSP(stream, dsp));
    int calls = record.removedCalls;
    int procCalls = record.procCalls;
    // Three more stream-procedure calls are three more blocks in which the removed DSP would have
    // run.
    ASSERT_TRUE(WaitForCalls([&] { return record.procCalls >= procCalls + 3; }));
    EXPECT_EQ(record.removedCalls, calls);
    // The handle is no longer valid, so a second removal fails with BASS_ERROR_HANDLE.
    EXPECT_FALSE(BASS_ChannelRemoveDSP(stream, dsp));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

// A test effect: multiplies by its gain and notes itself, to show effects share the chain.
struct GainParams {
    float gain;
};

class GainEffect final : public audio::ChannelEffect {
public:
    // Scales every float sample of the block, bytes / 4 of them, and notes 7 so its place among
    // the DSPs shows.
    void Process(void* buffer, std::uint32_t bytes) override
    {
        journal->Note(7);
        auto* samples = static_cast<float*>(buffer);
        for (std::uint32_t i = 0; i < bytes / 4; ++i)
            samples[i] *= gain_;
    }
    // A negative gain is refused and leaves the last gain in place, which the decode test's level
    // later shows.
    bool SetParameters(const void* params) override
    {
        float gain = static_cast<const GainParams*>(params)->gain;
        if (gain < 0)
            return false;
        gain_ = gain;
        return true;
    }
    bool GetParameters(void* params) const override
    {
        static_cast<GainParams*>(params)->gain = gain_;
        return true;
    }

private:
    float gain_ = 1.0f;
};

// The type under which the test registers GainEffect; before that, BASS_ChannelSetFX with it
// fails.
constexpr std::uint32_t TestGainType = 0x7FFF0001;

// What the chain gives, captured by a DSP that runs last in it.
struct Captured {
    std::mutex lock;
    std::vector<float> samples; // guarded by lock

    // Samples are interleaved stereo, so frames are half of them.
    std::size_t Frames()
    {
        std::lock_guard guard(lock);
        return samples.size() / 2;
    }
};

// Appends each block as it leaves the chain; user is the Captured the test passes in.
void CaptureDsp(std::uint32_t, std::uint32_t, void* buffer, std::uint32_t length, void* user)
{
    auto* captured = static_cast<Captured*>(user);
    const auto* floats = static_cast<const float*>(buffer);
    std::lock_guard guard(captured->lock);
    captured->samples.insert(captured->samples.end(), floats, floats + length / sizeof(float));
}

void HalvingDsp(std::uint32_t, std::uint32_t, void* buffer, std::uint32_t length, void*)
{
    auto* floats = static_cast<float*>(buffer);
    for (std::size_t i = 0; i < length / sizeof(float); ++i)
        floats[i] *= 0.5f;
}

// The peak of the signal through a high-pass, past its first tenth of a second (the filter's own
// start): a tone far below the corner hardly passes, a click does.
double HighPassPeak(const std::vector<float>& mono, double rate, double corner)
{
    const std::vector<float> passed = signals::HighPass(mono, rate, corner);
    double peak = 0;
    // Worked: at 44100 Hz the first 4410 samples are skipped.
    for (std::size_t i = static_cast<std::size_t>(rate / 10); i < passed.size(); ++i)
        peak = std::max(peak, static_cast<double>(std::fabs(passed[i])));
    return peak;
}

// A DSP and an effect switched on and off while a tone plays: each switch crossfades, so nothing
// of it reaches above the tone's own residue through a high-pass, 50 dB below the tone; the
// switches still take effect (the level halves and comes back).
TEST_F(AudioChain, SwitchingWhilePlayingDoesNotClick)
{
    TempFolder folder;
    MakeTone(folder / "tone.wav", 440, 4, 44100, 0.5);
    const std::uint32_t stream = OpenFile(folder / "tone.wav", BASS_UNICODE | BASS_SAMPLE_FLOAT);
    ASSERT_NE(stream, 0u);
    Captured captured;
    // Priority -1000 puts the capture after the halving DSP at 0 and the effect, so it sees what
    // they give.
    ASSERT_NE(BASS_ChannelSetDSP(stream, CaptureDsp, &captured, -1000), 0u);
    ASSERT_TRUE(BASS_ChannelPlay(stream, false));
    std::vector<std::size_t> switchedAt;
    // Waits until the capture has grown by the given seconds of frames past where it stands, then
    // notes the frame count. With five calls, switchedAt holds the points before the DSP is set,
    // before it is removed, before the effect is set, before the effect is removed, and at the
    // end.
    auto after = [&](double seconds) {
        const std::size_t until = captured.Frames() + static_cast<std::size_t>(seconds * 44100);
        ASSERT_TRUE(WaitForCalls([&] { return captured.Frames() >= until; }));
        switchedAt.push_back(captured.Frames());
    };
    after(0.3);
    const std::uint32_t dsp = BASS_ChannelSetDSP(stream, HalvingDsp, nullptr, 0);
    ASSERT_NE(dsp, 0u);
    after(0.3);
    ASSERT_TRUE(BASS_ChannelRemoveDSP(stream, dsp));
    after(0.3);
    const std::uint32_t fx = BASS_ChannelSetFX(stream, BASS_FX_BFX_VOLUME, 0);
    const BASS_BFX_VOLUME half{BASS_BFX_CHANALL, 0.5f};
    ASSERT_TRUE(BASS_FXSetParameters(fx, &half));
    after(0.3);
    ASSERT_TRUE(BASS_ChannelRemoveFX(stream, fx));
    after(0.3);
    BASS_ChannelStop(stream);
    BASS_StreamFree(stream);

    std::lock_guard guard(captured.lock);
    const std::vector<float> left = ChannelOf(captured.samples, 2, 0);
    // Worked: below -50 dB against 0.5 means a high-passed peak under 0.5 × 10^-2.5, about 0.0016,
    // past a 4000 Hz corner.
    EXPECT_LT(20 * std::log10(HighPassPeak(left, 44100, 4000) / 0.5), -50);
    // Halved while the DSP was on: the quarter second before its removal, against the one after.
    auto rmsBefore = [&](std::size_t at) {
        // A quarter second is 11025 frames; each span before a switch is 0.3 s, about 13230
        // frames, so the window stays inside it.
        return Rms(std::vector<float>(left.begin() + static_cast<std::ptrdiff_t>(at - 11025),
            left.begin() + static_cast<std::ptrdiff_t>(at)));
    };
    // The quarter second before each halver is removed, against the quarter second before the next
    // switch: about 0.5 each time.
    EXPECT_NEAR(rmsBefore(switchedAt[1]) / rmsBefore(switchedAt[2]), 0.5, 0.05);
    EXPECT_NEAR(rmsBefore(switchedAt[3]) / rmsBefore(switchedAt[4]), 0.5, 0.05);
}

TEST_F(AudioChain, EffectsTakeTheirPlaceInTheChainOfADecodeChannel)
{
    TempFolder folder;
    MakeTone(folder / "tone.wav", 441, 1.0, 44100, 0.5);
    std::uint32_t stream = OpenFile(folder / "tone.wav");
    // An unregistered type is refused with BASS_ERROR_ILLTYPE.
    EXPECT_EQ(BASS_ChannelSetFX(stream, TestGainType, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLTYPE);

    audio::RegisterChannelEffectType(TestGainType,
        [](const audio::ChannelFormat&) -> std::unique_ptr<audio::ChannelEffect> { return std::make_unique<GainEffect>(); });
    // Priority 2 sits between DSPs at 3 and 1, so the journal should read 3, 7, 1 with the effect
    // in its place.
    std::uint32_t fx = BASS_ChannelSetFX(stream, TestGainType, 2);
    ASSERT_NE(fx, 0u);
    ASSERT_NE(BASS_ChannelSetDSP(stream, NotingDsp<3>, nullptr, 3), 0u);
    ASSERT_NE(BASS_ChannelSetDSP(stream, NotingDsp<1>, nullptr, 1), 0u);
    GainParams params{0.5f};
    ASSERT_TRUE(BASS_FXSetParameters(fx, &params));
    GainParams back{};
    ASSERT_TRUE(BASS_FXGetParameters(fx, &back));
    EXPECT_EQ(back.gain, 0.5f);
    GainParams bad{-1};
    // Refused, so the gain stays 0.5 for the decode below.
    EXPECT_FALSE(BASS_FXSetParameters(fx, &bad));

    std::vector<float> left = ChannelOf(DecodeFrames(stream, 22050), 2, 0);
    // Worked: the 0.5 peak halved is 0.25, and a sine's RMS is its peak over √2, about 0.177.
    EXPECT_NEAR(Rms(left), 0.25 / std::sqrt(2.0), 0.01);
    {
        std::lock_guard guard(record.lock);
        ASSERT_GE(record.order.size(), 3u);
        EXPECT_EQ(std::vector<int>(record.order.begin(), record.order.begin() + 3), (std::vector<int>{3, 7, 1}));
    }
    ASSERT_TRUE(BASS_ChannelRemoveFX(stream, fx));
    // The removed effect's handle is gone, so setting its parameters fails with BASS_ERROR_HANDLE.
    EXPECT_FALSE(BASS_FXSetParameters(fx, &params));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    left = ChannelOf(DecodeFrames(stream, 22050), 2, 0);
    // Without the effect the level is back to 0.5 / √2, about 0.354.
    EXPECT_NEAR(Rms(left), 0.5 / std::sqrt(2.0), 0.01);
}

TEST_F(AudioChain, ChannelsWithoutTheFloatFlagGiveDspsSixteenBitSamples)
{
    // Static, because only a lambda that captures nothing can be passed as a plain DSP function.
    static std::atomic<std::uint32_t> lastLength{0};
    static std::atomic<int> peak{0};
    auto dsp = [](std::uint32_t, std::uint32_t, void* buffer, std::uint32_t length, void*) {
        lastLength = length;
        auto* samples = static_cast<std::int16_t*>(buffer);
        for (std::uint32_t i = 0; i < length / 2; ++i)
            peak = std::max<int>(peak, std::abs(samples[i]));
    };
    TempFolder folder;
    MakeTone(folder / "tone.wav", 441, 1.0, 44100, 0.5);
    // No BASS_SAMPLE_FLOAT, so the chain carries 16-bit samples.
    std::uint32_t stream = OpenFile(folder / "tone.wav", BASS_UNICODE | BASS_STREAM_DECODE);
    ASSERT_NE(BASS_ChannelSetDSP(stream, dsp, nullptr, 0), 0u);
    std::vector<std::int16_t> samples(4410 * 2);
    // Worked: 4410 frames × 2 channels × 2 bytes is 17640 bytes, and the last DSP call saw that
    // whole length at once.
    EXPECT_EQ(BASS_ChannelGetData(stream, samples.data(), 4410 * 4), 4410u * 4);
    EXPECT_EQ(lastLength, 4410u * 4);
    // Half of 16-bit full scale, 32767 × 0.5, is about 16383.
    EXPECT_NEAR(peak, 16383, 200);
}

TEST_F(AudioChain, ATempoStreamPlaysAUserStreamsEndAndFiresEndOnce)
{
    // Static for the same reason as above; counts the frames the source still has to give.
    static std::atomic<int> left{44100}; // one second of silence, then the end
    auto proc = [](std::uint32_t, void* buffer, std::uint32_t length, void*) -> std::uint32_t {
        // length / 8 frames fit a block of float stereo (2 channels × 4 bytes); the last block
        // gives only what is left and carries BASS_STREAMPROC_END.
        std::uint32_t frames = std::min<std::uint32_t>(length / 8, static_cast<std::uint32_t>(std::max(0, left.load())));
        left -= static_cast<int>(frames);
        std::memset(buffer, 0, frames * 8);
        return frames * 8 | (left <= 0 ? BASS_STREAMPROC_END : 0);
    };
    static std::atomic<int> ends{0};
    std::uint32_t source = BASS_StreamCreate(44100, 2, BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE, proc, nullptr);
    // With BASS_FX_FREESOURCE the tempo stream frees the source along with itself.
    std::uint32_t tempo = BASS_FX_TempoCreate(source, BASS_SAMPLE_FLOAT | BASS_FX_FREESOURCE);
    ASSERT_NE(tempo, 0u);
    BASS_ChannelSetAttribute(tempo, BASS_ATTRIB_TEMPO, 100);
    BASS_ChannelSetSync(tempo, BASS_SYNC_END, 0, [](std::uint32_t, std::uint32_t, std::uint32_t, void*) { ++ends; }, nullptr);
    ASSERT_TRUE(BASS_ChannelPlay(tempo, false));
    ASSERT_TRUE(WaitForCalls([] { return ends > 0; }));
    EXPECT_TRUE(WaitUntilStopped(tempo));
    // A further wait so that a second end sync, if any, would be counted.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(ends, 1);
}

} // namespace
