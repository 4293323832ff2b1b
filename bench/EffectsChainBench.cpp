// CPU cost of the effects chain: a file decoded through every effect of the audio library that the
// chain adds (one reverb algorithm at a time, echo, EQ preamp and three bands, compressor), the
// stereo-width and volume callbacks, beside the bare decode of the same file. The counter
// "cpu_per_audio_second" is CPU seconds spent per second of audio.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/AppSettings.h"
#include "core/EffectGroups.h"
#include "core/EffectParams.h"
#include "effects/EffectControl.h"
#include "effects/EffectsChain.h"
#include "platform/audio/AudioLibrary.h"
#include "playback/MediaOpen.h"

extern char** environ;

namespace {

constexpr double FixtureSeconds = 120;

struct Fixture {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("larkspindle-chain-bench-" + std::to_string(getpid()));
    std::string file = (folder / "chord.flac").string();

    Fixture()
    {
        std::filesystem::create_directories(folder);
        std::vector<std::string> arguments{"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
            "aevalsrc=0.2*sin(2*PI*220*t)+0.2*sin(2*PI*277*t)|0.2*sin(2*PI*330*t):s=44100:d=" +
                std::to_string(FixtureSeconds),
            file};
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t child = 0;
        if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) == 0)
            waitpid(child, nullptr, 0);
        BASS_Init(0, 44100, 0, nullptr, nullptr);
    }
    ~Fixture()
    {
        BASS_Free();
        std::filesystem::remove_all(folder);
    }
};

const Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

// Decodes the whole file; with a reverb algorithm above 0, through the whole chain.
void Decode(benchmark::State& state, int reverbAlgorithm)
{
    const Fixture& fixture = TheFixture();
    std::vector<float> buffer(16384);
    for (auto _ : state) {
        std::uint32_t stream = BASS_StreamCreateFile(false, fixture.file.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
        if (reverbAlgorithm > 0) {
            // The chain acts on PlaybackStream; here that is the decode channel itself.
            PlaybackStream = stream;
            SetReverbAlgorithm(reverbAlgorithm);
            for (int group = 1; group <= 4; ++group)
                SetEffectGroupEnabled(group, true);
            SetEffectParam(EffectParamId::Volume, 0.8f);
            ApplyChannelEffects();
        }
        while (BASS_ChannelGetData(stream, buffer.data(), 16384 * 4) + 1 > 1)
            benchmark::DoNotOptimize(buffer.data());
        RemoveChannelEffects();
        PlaybackStream = 0;
        BASS_StreamFree(stream);
    }
    state.counters["cpu_per_audio_second"] = benchmark::Counter(FixtureSeconds * state.iterations(),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK_CAPTURE(Decode, bare, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, chain_freeverb, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, chain_dx8_reverb, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, chain_i3dl2_reverb, 3)->Unit(benchmark::kMillisecond);
