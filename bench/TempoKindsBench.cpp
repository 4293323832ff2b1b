// CPU cost of the tempo kinds at tempo +50 % (speed 1.5), each beside its bare library on the
// same samples: kind 1 (Sonic with the nonlinear speed-up, in the processor's blocks of 2048
// frames) against Sonic alone, kind 2 (the Rubber Band stretcher adapter, blocks of 1024 frames,
// both presets) against Rubber Band alone on each engine, and SoundTouch alone as the tempo
// stream's library. The "audio_seconds" rate is seconds of audio stretched per second of CPU;
// "cost_ratio" is kind 1's CPU time over bare Sonic's, the two run in turn.
#include <benchmark/benchmark.h>

#include <SoundTouch.h>
#include <rubberband/RubberBandStretcher.h>
#include <sonic.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

#include "playback/NonlinearSpeedup.h"
#include "playback/RubberBandStretch.h"

namespace {

constexpr int Rate = 44100;
constexpr int Channels = 2;
constexpr double FixtureSeconds = 60;
constexpr double Speed = 1.5;

// A chord whose loudness and brightness change every few hundred milliseconds, like speech and
// music do, so that the nonlinear speed-up has frames of both kinds to tell apart.
const std::vector<float>& Fixture()
{
    static const std::vector<float> samples = [] {
        const auto frames = static_cast<std::size_t>(FixtureSeconds * Rate);
        std::vector<float> all(frames * Channels);
        for (std::size_t i = 0; i < frames; ++i) {
            const double t = double(i) / Rate;
            const double envelope = 0.5 + 0.5 * std::sin(2 * M_PI * 3 * t);
            const double bright = std::sin(2 * M_PI * 880 * t) * (std::fmod(t, 0.4) < 0.1 ? 0.3 : 0);
            all[2 * i] = static_cast<float>(envelope * 0.2 * (std::sin(2 * M_PI * 220 * t) + std::sin(2 * M_PI * 277 * t)) + bright);
            all[2 * i + 1] = static_cast<float>(envelope * 0.2 * std::sin(2 * M_PI * 330 * t) + bright);
        }
        return all;
    }();
    return samples;
}

// Made before any timing starts, so that no benchmark's first run pays for it.
const bool FixtureMade = !Fixture().empty();

void CountAudio(benchmark::State& state)
{
    state.counters["audio_seconds"] = benchmark::Counter(FixtureSeconds * state.iterations(), benchmark::Counter::kIsRate);
}

// Interleaved blocks of the fixture to the callback, which gets a pointer and a frame count.
template <typename Feed>
void ForEachBlock(std::size_t blockFrames, Feed feed)
{
    const std::vector<float>& samples = Fixture();
    for (std::size_t at = 0; at < samples.size(); at += blockFrames * Channels)
        feed(samples.data() + at, std::min(blockFrames, (samples.size() - at) / Channels));
}

// The planar copy of one interleaved block.
struct Planar {
    std::vector<std::vector<float>> channels = std::vector<std::vector<float>>(Channels);
    std::vector<float*> pointers = std::vector<float*>(Channels);

    float* const* From(const float* interleaved, std::size_t frames)
    {
        for (int c = 0; c < Channels; ++c) {
            channels[c].resize(frames);
            for (std::size_t i = 0; i < frames; ++i)
                channels[c][i] = interleaved[i * Channels + c];
            pointers[c] = channels[c].data();
        }
        return pointers.data();
    }

    float* const* Sized(std::size_t frames)
    {
        for (int c = 0; c < Channels; ++c) {
            channels[c].resize(frames);
            pointers[c] = channels[c].data();
        }
        return pointers.data();
    }
};

// The fixture through kind 1's stream in the processor's blocks.
void StretchWithSonicKind(float nonlinear, std::vector<float>& drained)
{
    auto stream = NonlinearSpeedup::Create(Rate, Channels);
    stream->EnableNonlinearSpeedup(nonlinear);
    stream->SetSpeed(static_cast<float>(Speed));
    stream->SetPitch(1);
    auto drain = [&] {
        while (stream->ReadFloat(drained.data(), 4096) > 0)
            benchmark::DoNotOptimize(drained.data());
    };
    ForEachBlock(2048, [&](const float* block, std::size_t frames) {
        stream->WriteFloat(block, static_cast<int>(frames));
        drain();
    });
    stream->Flush();
    drain();
}

void StretchWithSonicAlone(std::vector<float>& drained)
{
    sonicStream stream = sonicCreateStream(Rate, Channels);
    sonicSetSpeed(stream, static_cast<float>(Speed));
    auto drain = [&] {
        while (sonicReadFloatFromStream(stream, drained.data(), 4096) > 0)
            benchmark::DoNotOptimize(drained.data());
    };
    ForEachBlock(2048, [&](const float* block, std::size_t frames) {
        sonicWriteFloatToStream(stream, const_cast<float*>(block), static_cast<int>(frames));
        drain();
    });
    sonicFlushStream(stream);
    drain();
    sonicDestroyStream(stream);
}

void BM_SonicKind(benchmark::State& state, float nonlinear)
{
    std::vector<float> drained(4096 * Channels);
    for (auto _ : state)
        StretchWithSonicKind(nonlinear, drained);
    CountAudio(state);
}

void BM_SonicAlone(benchmark::State& state)
{
    std::vector<float> drained(4096 * Channels);
    for (auto _ : state)
        StretchWithSonicAlone(drained);
    CountAudio(state);
}

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

// Kind 1 and bare Sonic in turn on the same samples, so that a loaded machine slows both alike:
// "cost_ratio" is kind 1's CPU time over Sonic's (the goal is at most 1.2 with the speed-up on).
void BM_SonicKindOverSonic(benchmark::State& state, float nonlinear)
{
    std::vector<float> drained(4096 * Channels);
    double kind = 0, alone = 0;
    for (auto _ : state) {
        const double start = ThreadCpuSeconds();
        StretchWithSonicKind(nonlinear, drained);
        const double middle = ThreadCpuSeconds();
        StretchWithSonicAlone(drained);
        kind += middle - start;
        alone += ThreadCpuSeconds() - middle;
    }
    state.counters["cost_ratio"] = alone > 0 ? kind / alone : 0;
}

void BM_RubberBandKind(benchmark::State& state, bool cheaper)
{
    Planar input;
    Planar output;
    std::vector<std::vector<float>> tail;
    for (auto _ : state) {
        RubberBandStretch stretch;
        if (cheaper)
            stretch.PresetCheaper(Channels, Rate);
        else
            stretch.PresetDefault(Channels, Rate);
        ForEachBlock(1024, [&](const float* block, std::size_t frames) {
            const auto out = std::max<std::size_t>(1, static_cast<std::size_t>(frames / Speed + 0.5));
            float* const* inputs = input.From(block, frames);
            stretch.Process(inputs, static_cast<int>(frames), output.Sized(out), static_cast<int>(out));
            benchmark::DoNotOptimize(output.pointers.data());
        });
        stretch.Flush(tail);
        benchmark::DoNotOptimize(tail.data());
    }
    CountAudio(state);
}

void BM_RubberBandAlone(benchmark::State& state, bool finer)
{
    using RubberBand::RubberBandStretcher;
    Planar input;
    Planar output;
    for (auto _ : state) {
        RubberBandStretcher stretcher(Rate, Channels,
            RubberBandStretcher::OptionProcessRealTime
                | (finer ? RubberBandStretcher::OptionEngineFiner : RubberBandStretcher::OptionEngineFaster),
            1 / Speed);
        stretcher.setMaxProcessSize(1024);
        float* const* outputs = output.Sized(4096);
        ForEachBlock(1024, [&](const float* block, std::size_t frames) {
            stretcher.process(input.From(block, frames), frames, false);
            for (int ready = stretcher.available(); ready > 0; ready = stretcher.available())
                benchmark::DoNotOptimize(stretcher.retrieve(outputs, std::min(ready, 4096)));
        });
    }
    CountAudio(state);
}

void BM_SoundTouchAlone(benchmark::State& state)
{
    std::vector<float> received(8192 * Channels);
    for (auto _ : state) {
        soundtouch::SoundTouch stretch;
        stretch.setSampleRate(Rate);
        stretch.setChannels(Channels);
        stretch.setTempoChange(static_cast<float>((Speed - 1) * 100));
        auto receive = [&] {
            while (stretch.receiveSamples(received.data(), 8192) > 0)
                benchmark::DoNotOptimize(received.data());
        };
        ForEachBlock(2048, [&](const float* block, std::size_t frames) {
            stretch.putSamples(block, static_cast<unsigned>(frames));
            receive();
        });
        stretch.flush();
        receive();
    }
    CountAudio(state);
}

} // namespace

BENCHMARK_CAPTURE(BM_SonicKind, nonlinear, 1.0f)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SonicKind, linear, 0.0f)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SonicAlone)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SonicKindOverSonic, nonlinear, 1.0f)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_CAPTURE(BM_SonicKindOverSonic, linear, 0.0f)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_CAPTURE(BM_RubberBandKind, default_r3, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RubberBandAlone, r3, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RubberBandKind, cheaper_r2, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RubberBandAlone, r2, false)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoundTouchAlone)->Unit(benchmark::kMillisecond);
