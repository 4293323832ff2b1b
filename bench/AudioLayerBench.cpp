// CPU cost of the audio layer: decoding a file to a buffer, against ffmpeg decoding the same file
// to its null output; and the tempo stream, against SoundTouch alone on the same samples. The
// "audio_seconds" rate is seconds of audio handled per second of CPU.
#include <benchmark/benchmark.h>

#include <SoundTouch.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/AudioLibrary.h"

// Passed to posix_spawnp so that ffmpeg runs with this process's environment, PATH included.
extern char** environ;

namespace {

// Long enough that starting the ffmpeg process is small beside its decoding.
constexpr double FixtureSeconds = 600;

// Starts the program named by the first argument and waits for it. It returns true only if the
// program exited normally with status 0; a failed spawn returns false without waiting.
bool Run(const std::vector<std::string>& arguments)
{
    // The pointers borrow from the strings in arguments, which outlive the spawn; the list ends
    // with the null pointer that argv requires.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    // Reaping the child here is what makes its CPU time appear under RUSAGE_CHILDREN for
    // ChildCpuSeconds.
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// User plus system CPU of every child reaped so far; the total only grows, so callers take the
// difference across one Run.
double ChildCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct FixtureFolder {
    // The process id in the name keeps two runs at the same time from sharing or removing each
    // other's fixtures.
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("larkspindle-bench-" + std::to_string(getpid()));
    FixtureFolder() { std::filesystem::create_directories(path); }
    ~FixtureFolder() { std::filesystem::remove_all(path); }
};

// Ten minutes of a chord, made once per run in a folder removed at exit.
const std::string& Fixture(const std::string& extension)
{
    // Built on the first call and destroyed at exit, which removes the folder and every fixture in
    // it.
    static FixtureFolder fixtures;
    const std::filesystem::path& folder = fixtures.path;
    // Extension and path pairs already made, searched in order so that each format is generated
    // once per run.
    static std::vector<std::pair<std::string, std::string>> made;
    for (const auto& [ext, file] : made) {
        if (ext == extension)
            return file;
    }
    std::string file = (folder / ("chord." + extension)).string();
    // aevalsrc splits its channels at the '|': 220 and 277 Hz on the left, 330 Hz on the right, at
    // 44100 Hz for FixtureSeconds. ffmpeg picks the encoder from the file's extension.
    Run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
        "aevalsrc=0.2*sin(2*PI*220*t)+0.2*sin(2*PI*277*t)|0.2*sin(2*PI*330*t):s=44100:d=" +
            std::to_string(FixtureSeconds),
        file});
    return made.emplace_back(extension, file).second;
}

struct Library {
    // Device 0 is BASS's no-sound device: decoding needs no output hardware.
    Library() { BASS_Init(0, 44100, 0, nullptr, nullptr); }
    ~Library() { BASS_Free(); }
};

void DecodeToBuffer(benchmark::State& state, const std::string& extension)
{
    // Started by the first decode benchmark to run and freed at exit.
    static Library library;
    const std::string& file = Fixture(extension);
    std::vector<float> buffer(16384);
    for (auto _ : state) {
        std::uint32_t stream = BASS_StreamCreateFile(false, file.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
        // The length is 16384 * 4 bytes, the whole buffer, with the float flag. got + 1 > 1 fails
        // for 0 and for 0xFFFFFFFF, the -1 that ends decoding or reports an error, because
        // 0xFFFFFFFF + 1 wraps to 0.
        while (BASS_ChannelGetData(stream, buffer.data(), 16384 * 4 | BASS_DATA_FLOAT) + 1 > 1)
            benchmark::DoNotOptimize(buffer.data());
        BASS_StreamFree(stream);
    }
    // Each iteration handles the whole fixture, so 3 iterations add 1800 audio seconds, which the
    // benchmark library turns into a per-second rate.
    state.counters["audio_seconds"] = benchmark::Counter(FixtureSeconds * state.iterations(), benchmark::Counter::kIsRate);
}

void FfmpegNull(benchmark::State& state, const std::string& extension)
{
    const std::string& file = Fixture(extension);
    for (auto _ : state) {
        // Differences of the cumulative child CPU, so only this ffmpeg run counts.
        double before = ChildCpuSeconds();
        Run({"ffmpeg", "-nostdin", "-loglevel", "error", "-threads", "1", "-i", file, "-f", "null", "-"});
        // The benchmark is registered with UseManualTime, so this child CPU figure replaces the
        // benchmark's own clock.
        state.SetIterationTime(ChildCpuSeconds() - before);
    }
    state.counters["audio_seconds"] = benchmark::Counter(FixtureSeconds * state.iterations(), benchmark::Counter::kIsRate);
}

// The decoded fixture in memory, so that both tempo benchmarks measure stretching alone.
const std::vector<float>& FixtureSamples()
{
    // Decoded once, on first use, and shared by both tempo benchmarks.
    static std::vector<float> samples = [] {
        // Starts BASS here too, so the tempo benchmarks work even when they run without the decode
        // ones.
        static Library library;
        std::vector<float> all;
        std::vector<float> block(16384);
        std::uint32_t stream = BASS_StreamCreateFile(false, Fixture("flac").c_str(), 0, 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
        for (;;) {
            std::uint32_t got = BASS_ChannelGetData(stream, block.data(), 16384 * 4);
            // The same end test as in DecodeToBuffer: the loop stops on 0 or 0xFFFFFFFF.
            if (got + 1 <= 1)
                break;
            // got is in bytes, four per float. The stereo samples stay interleaved, so 600 seconds
            // make 600 × 44100 × 2 = 52,920,000 floats.
            all.insert(all.end(), block.begin(), block.begin() + got / 4);
        }
        BASS_StreamFree(stream);
        return all;
    }();
    return samples;
}

// Feeds FixtureSamples to a BASS user stream. at counts the floats already handed out, and a fresh
// source for each iteration starts it at 0.
struct MemorySource {
    const std::vector<float>* samples;
    std::size_t at = 0;
    static std::uint32_t Proc(std::uint32_t, void* buffer, std::uint32_t length, void* user)
    {
        auto* self = static_cast<MemorySource*>(user);
        // length is in bytes; n is in floats and becomes 0 once at reaches the end.
        std::size_t n = std::min<std::size_t>(length / 4, self->samples->size() - self->at);
        std::memcpy(buffer, self->samples->data() + self->at, n * 4);
        self->at += n;
        // Sets the end flag with the last data so that reads from the tempo stream can finish.
        return static_cast<std::uint32_t>(n * 4) | (self->at == self->samples->size() ? BASS_STREAMPROC_END : 0);
    }
};

void BM_TempoStream(benchmark::State& state)
{
    const std::vector<float>& samples = FixtureSamples();
    std::vector<float> buffer(16384);
    for (auto _ : state) {
        MemorySource source{&samples};
        std::uint32_t decode = BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, MemorySource::Proc, &source);
        // BASS_FX_FREESOURCE makes freeing tempo free decode too, so decode is gone before source
        // leaves scope at the end of the iteration.
        std::uint32_t tempo = BASS_FX_TempoCreate(decode, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_FX_FREESOURCE);
        // A 50 percent tempo increase, the same change as setTempoChange(50) in
        // BM_SoundTouchAlone.
        BASS_ChannelSetAttribute(tempo, BASS_ATTRIB_TEMPO, 50);
        while (BASS_ChannelGetData(tempo, buffer.data(), 16384 * 4) + 1 > 1)
            benchmark::DoNotOptimize(buffer.data());
        BASS_StreamFree(tempo);
    }
    state.counters["audio_seconds"] = benchmark::Counter(FixtureSeconds * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_SoundTouchAlone(benchmark::State& state)
{
    const std::vector<float>& samples = FixtureSamples();
    std::vector<float> buffer(16384);
    for (auto _ : state) {
        soundtouch::SoundTouch stretch;
        stretch.setSampleRate(44100);
        stretch.setChannels(2);
        stretch.setTempoChange(50);
        // 2048 floats are 1024 stereo frames; putSamples counts frames, hence n / 2.
        for (std::size_t at = 0; at < samples.size(); at += 2048) {
            std::size_t n = std::min<std::size_t>(2048, samples.size() - at);
            stretch.putSamples(samples.data() + at, static_cast<unsigned>(n / 2));
            // 8192 frames of two channels fill the 16384-float buffer exactly.
            while (stretch.receiveSamples(buffer.data(), 8192) > 0)
                benchmark::DoNotOptimize(buffer.data());
        }
        // Pushes out the samples SoundTouch still holds after the last input, which the loop below
        // then drains.
        stretch.flush();
        while (stretch.receiveSamples(buffer.data(), 8192) > 0)
            benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["audio_seconds"] = benchmark::Counter(FixtureSeconds * state.iterations(), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK_CAPTURE(DecodeToBuffer, mp3, std::string("mp3"))->Unit(benchmark::kMillisecond);
// With UseManualTime, the reported time is the child CPU passed to SetIterationTime.
BENCHMARK_CAPTURE(FfmpegNull, mp3, std::string("mp3"))->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeToBuffer, flac, std::string("flac"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FfmpegNull, flac, std::string("flac"))->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeToBuffer, m4a, std::string("m4a"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FfmpegNull, m4a, std::string("m4a"))->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TempoStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoundTouchAlone)->Unit(benchmark::kMillisecond);
