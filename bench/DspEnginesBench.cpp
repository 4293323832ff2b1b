// CPU cost of the three DSP engines behind the chain's own callbacks, at 44.1 and 48 kHz: centre
// cancel at full removal, the convolution reverb with a 2-second response and with a 20-second one
// at 96 kHz, 3D audio in binaural and in 5.1 mode. Each iteration processes one second of stereo floats in 1024-frame buffers,
// so the time per iteration is the CPU time per audio second.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/EffectParams.h"
#include "effects/Audio3DEngine.h"
#include "effects/CenterCancel.h"
#include "effects/ConvolutionReverb.h"
#include "platform/audio/AudioLibrary.h"

namespace {

constexpr int BufferFrames = 1024;

std::vector<float> Noise(std::size_t samples)
{
    std::mt19937 random(1);
    std::uniform_real_distribution<float> value(-0.3f, 0.3f);
    std::vector<float> out(samples);
    for (float& s : out)
        s = value(random);
    return out;
}

// One second of audio at the rate, buffer by buffer.
template <typename Process>
void EachAudioSecond(benchmark::State& state, int rate, Process process)
{
    std::vector<float> input = Noise(2 * static_cast<std::size_t>(rate));
    std::vector<float> buffer(2 * BufferFrames);
    for (auto _ : state) {
        for (int frame = 0; frame + BufferFrames <= rate; frame += BufferFrames) {
            std::copy_n(input.begin() + 2 * frame, 2 * BufferFrames, buffer.begin());
            process(buffer.data(), BufferFrames);
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.counters["cpu_per_audio_second"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate
        | benchmark::Counter::kInvert);
}

void CenterCancelRemoval(benchmark::State& state)
{
    const int rate = static_cast<int>(state.range(0));
    CenterCancelProcessor::CreateInstance(rate);
    CenterCancelProcessor* processor = CenterCancelProcessor::Instance();
    processor->Init(rate, 4096);
    processor->SetAmount(1.0f);
    std::vector<float> out(2 * BufferFrames);
    EachAudioSecond(state, rate, [&](float* buffer, int frames) {
        int written = 0;
        processor->ProcessFloat(buffer, frames, out.data(), written);
    });
}

// A decaying noise response written as a 32-bit float WAV file, read by the engine's loader.
std::filesystem::path WriteResponse(int rate, double seconds)
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("larkspindle-ir-bench-" + std::to_string(getpid()) + ".wav");
    std::vector<float> samples = Noise(static_cast<std::size_t>(rate * seconds));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] *= static_cast<float>(std::exp(-3.0 * i / rate));
    auto le = [](std::ofstream& out, std::uint32_t value, int bytes) {
        for (int b = 0; b < bytes; ++b)
            out.put(static_cast<char>((value >> (8 * b)) & 0xFF));
    };
    std::ofstream out(file, std::ios::binary);
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 4);
    out << "RIFF";
    le(out, 36 + dataBytes, 4);
    out << "WAVEfmt ";
    le(out, 16, 4), le(out, 3, 2), le(out, 1, 2), le(out, rate, 4), le(out, rate * 4, 4), le(out, 4, 2), le(out, 32, 2);
    out << "data";
    le(out, dataBytes, 4);
    out.write(reinterpret_cast<const char*>(samples.data()), dataBytes);
    return file;
}

// The engine for the response is built on the reverb's own thread; the time counted is the whole
// process's, so the workers that convolve the later partitions count too.
void Convolution(benchmark::State& state)
{
    const int rate = static_cast<int>(state.range(0));
    BASS_Init(0, rate, 0, nullptr, nullptr);
    const std::filesystem::path response = WriteResponse(rate, static_cast<double>(state.range(1)));
    ConvolutionReverb* reverb = ConvolutionReverb::Instance();
    reverb->Prepare(rate);
    const bool loaded = reverb->LoadImpulseResponse(response.wstring());
    std::filesystem::remove(response);
    while (loaded && !reverb->IsReady())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!loaded)
        state.SkipWithError("the response did not load");
    reverb->SetMix(50);
    EachAudioSecond(state, rate, [&](float* buffer, int frames) { reverb->Process(buffer, frames); });
    BASS_Free();
}

void SpatialAudio(benchmark::State& state)
{
    const int rate = static_cast<int>(state.range(0));
    Audio3DEngine* engine = Audio3DEngine::Instance();
    engine->SetMode(static_cast<int>(state.range(1)));
    if (!engine->Init(rate)) {
        state.SkipWithError("lib/libphonon.so did not start beside the benchmark");
        return;
    }
    EachAudioSecond(state, rate, [&](float* buffer, int frames) { engine->Process(buffer, frames, 1.0f); });
}

} // namespace

BENCHMARK(CenterCancelRemoval)->Arg(44100)->Arg(48000)->Unit(benchmark::kMillisecond);
BENCHMARK(Convolution)->ArgsProduct({{44100, 48000}, {2}})->Args({96000, 20})->ArgNames({"rate", "seconds"})
    ->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SpatialAudio)->ArgsProduct({{44100, 48000}, {0, 1}})->ArgNames({"rate", "mode"})->Unit(benchmark::kMillisecond);
