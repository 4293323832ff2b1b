// CPU per recorded second of audio for each encoder of the audio layer (tap, queue, writer thread
// and file), beside the bare encoder library given the same samples in memory. The
// "audio_seconds" rate is seconds of audio recorded per second of the process's CPU.
#include <benchmark/benchmark.h>

#include <FLAC/stream_encoder.h>
#include <lame/lame.h>
#include <unistd.h>
#include <vorbis/vorbisenc.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioLibrary.h"

namespace {

// Sample rate for both the BASS streams and the bare encoders.
constexpr std::uint32_t Rate = 44100;
// Length of Samples; Finish credits this much audio per iteration.
constexpr double AudioSeconds = 30;
// Frames per call to the bare MP3 and Vorbis encoders.
constexpr std::size_t BlockFrames = 4096;

// A chord of three tones, stereo: enough content that the encoders do real work.
const std::vector<float>& Samples()
{
    // Built once on the first call: 30 × 44100 = 1,323,000 frames, or 2,646,000 interleaved
    // floats, with both channels alike.
    static const std::vector<float> samples = [] {
        std::vector<float> s(static_cast<std::size_t>(AudioSeconds * Rate) * 2);
        for (std::size_t i = 0; i < s.size() / 2; ++i) {
            double t = static_cast<double>(i) / Rate;
            // The three sines at 440, 554 and 659 Hz are each scaled by 0.2, so their sum stays
            // within ±0.6.
            float v = static_cast<float>(0.2 * (std::sin(2 * std::numbers::pi * 440 * t) +
                std::sin(2 * std::numbers::pi * 554 * t) + std::sin(2 * std::numbers::pi * 659 * t)));
            s[2 * i] = s[2 * i + 1] = v;
        }
        return s;
    }();
    return samples;
}

// BASS user-stream callback; user points at the float cursor owned by the LayerEncoder iteration.
std::uint32_t SamplesProc(std::uint32_t, void* buffer, std::uint32_t length, void* user)
{
    auto* at = static_cast<std::size_t*>(user);
    const std::vector<float>& samples = Samples();
    // length is in bytes, four per float; at the end count is 0.
    std::size_t count = std::min<std::size_t>(length / 4, samples.size() - *at);
    std::copy_n(samples.data() + *at, count, static_cast<float*>(buffer));
    *at += count;
    auto bytes = static_cast<std::uint32_t>(count * 4);
    // The end flag goes out with the last data.
    return *at == samples.size() ? bytes | BASS_STREAMPROC_END : bytes;
}

// One path per process, reused by every iteration and removed after each.
std::string OutputPath(const char* extension)
{
    return (std::filesystem::temp_directory_path() /
        ("larkspindle-bench-" + std::to_string(getpid()) + extension)).string();
}

// Each iteration encodes AudioSeconds of audio, so 4 iterations credit 120 audio seconds to the
// rate.
void Finish(benchmark::State& state)
{
    state.counters["audio_seconds"] =
        benchmark::Counter(AudioSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Reads a second at a time and gives the writer a pause after each, as playback in real time
// would, so that the encoder's queue never overflows; the pauses cost no CPU.
void ReadToEnd(std::uint32_t stream, std::vector<float>& buffer)
{
    // The buffer is Rate * 2 floats, one second of stereo: 352,800 bytes.
    const auto bytes = static_cast<std::uint32_t>(buffer.size() * 4);
    // got starts at bytes so that the first read happens. The loop ends on 0 or on 0xFFFFFFFF, the
    // -1 BASS returns at the end or on an error.
    for (std::uint32_t got = bytes; got != 0 && got != ~std::uint32_t{0};) {
        got = BASS_ChannelGetData(stream, buffer.data(), bytes);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

using Start = std::uint32_t (*)(std::uint32_t stream, const char* path);

// The whole road: a decode stream read to its end with an encoder on it.
void LayerEncoder(benchmark::State& state, Start start, const char* extension)
{
    // Device 0 is BASS's no-sound device; the decode stream needs no output.
    BASS_Init(0, Rate, 0, nullptr, nullptr);
    const std::string path = OutputPath(extension);
    std::vector<float> buffer(Rate * 2);
    for (auto _ : state) {
        std::size_t at = 0;
        // A fresh cursor for each iteration starts the samples at 0; it outlives the stream, which
        // is freed below.
        std::uint32_t stream = BASS_StreamCreate(Rate, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, SamplesProc, &at);
        // With no start function the iteration reads the stream with no encoder, which gives the
        // baseline.
        std::uint32_t encoder = start ? start(stream, path.c_str()) : 0;
        // break ends the loop early; BASS_Free and Finish still run after it.
        if (start && encoder == 0) {
            state.SkipWithError("the encoder did not start");
            break;
        }
        ReadToEnd(stream, buffer);
        // After every sample has been read, the encoder must still be playing; any other state
        // fails the run.
        if (start && BASS_Encode_IsActive(encoder) != BASS_ACTIVE_PLAYING) {
            state.SkipWithError("the encoder lost samples");
            break;
        }
        // Stops the encoder before its source is freed. The file is then removed, so each
        // iteration writes a new one.
        BASS_Encode_Stop(encoder);
        BASS_StreamFree(stream);
        std::filesystem::remove(path);
    }
    BASS_Free();
    Finish(state);
}

// The same reading and pauses with no encoder: what the process spends anyway (the device's
// update thread keeps its clock during the pauses), to subtract from the figures above.
void Layer_NoEncoder(benchmark::State& state)
{
    LayerEncoder(state, nullptr, "");
}

void Layer_Wav(benchmark::State& state)
{
    // A WAV file of 16-bit integers made from the float stream.
    LayerEncoder(state, [](std::uint32_t s, const char* p) { return BASS_Encode_StartPCMFile(s, BASS_ENCODE_FP_16BIT, p); }, ".wav");
}

void Layer_Mp3(benchmark::State& state)
{
    // A constant 192 kbit/s, matching the settings given to LAME in Bare_Mp3.
    LayerEncoder(state, [](std::uint32_t s, const char* p) { return BASS_Encode_MP3_StartFile(s, "--preset cbr 192", 0, p); }, ".mp3");
}

void Layer_Ogg(benchmark::State& state)
{
    // 192 kbit/s, matching the nominal bitrate given to Vorbis in Bare_Ogg.
    LayerEncoder(state, [](std::uint32_t s, const char* p) { return BASS_Encode_OGG_StartFile(s, "--bitrate 192", 0, p); }, ".ogg");
}

void Layer_Flac(benchmark::State& state)
{
    // No options string and 16-bit samples, the sample size Bare_Flac also encodes.
    LayerEncoder(state, [](std::uint32_t s, const char* p) { return BASS_Encode_FLAC_StartFile(s, nullptr, BASS_ENCODE_FP_16BIT, p); }, ".flac");
}

// The bare libraries, encoding into memory: what the layer adds is the difference.
void Bare_Mp3(benchmark::State& state)
{
    const std::vector<float>& samples = Samples();
    std::vector<float> left(BlockFrames), right(BlockFrames);
    // LAME's worst-case output size for a block: 1.25 bytes per frame plus 7200.
    std::vector<unsigned char> out(BlockFrames * 5 / 4 + 7200);
    for (auto _ : state) {
        lame_t lame = lame_init();
        lame_set_in_samplerate(lame, Rate);
        lame_set_num_channels(lame, 2);
        lame_set_VBR(lame, vbr_off);
        lame_set_brate(lame, 192);
        lame_init_params(lame);
        // Only whole blocks are encoded: 1,323,000 frames make 322 blocks of 4096, and the last
        // 4,088 frames are left out.
        for (std::size_t at = 0; at + BlockFrames * 2 <= samples.size(); at += BlockFrames * 2) {
            // LAME takes separate left and right buffers, so the interleaved samples are split.
            for (std::size_t i = 0; i < BlockFrames; ++i) {
                left[i] = samples[at + 2 * i];
                right[i] = samples[at + 2 * i + 1];
            }
            benchmark::DoNotOptimize(lame_encode_buffer_ieee_float(lame, left.data(), right.data(),
                BlockFrames, out.data(), static_cast<int>(out.size())));
        }
        // Writes out what LAME still holds before the handle is closed.
        lame_encode_flush(lame, out.data(), static_cast<int>(out.size()));
        lame_close(lame);
    }
    Finish(state);
}

void Bare_Ogg(benchmark::State& state)
{
    const std::vector<float>& samples = Samples();
    for (auto _ : state) {
        vorbis_info info;
        vorbis_info_init(&info);
        // Managed mode with only a nominal 192000 bit/s; -1 leaves the maximum and minimum unset.
        vorbis_encode_init(&info, 2, Rate, -1, 192000, -1);
        vorbis_dsp_state dsp;
        vorbis_block block;
        vorbis_analysis_init(&dsp, &info);
        vorbis_block_init(&dsp, &block);
        // Steps of 8192 floats: the last pass starts at 2,637,824 and takes (2,646,000 −
        // 2,637,824) / 2 = 4,088 frames.
        for (std::size_t at = 0; at <= samples.size(); at += BlockFrames * 2) {
            std::size_t frames = std::min(BlockFrames, (samples.size() - at) / 2);
            // Vorbis gives one plane per channel to fill with the frames about to be written.
            float** planes = vorbis_analysis_buffer(&dsp, static_cast<int>(frames));
            for (std::size_t i = 0; i < frames; ++i) {
                planes[0][i] = samples[at + 2 * i];
                planes[1][i] = samples[at + 2 * i + 1];
            }
            vorbis_analysis_wrote(&dsp, static_cast<int>(frames));
            // Each complete block is analysed and its packets are taken out; they are counted but
            // not stored.
            while (vorbis_analysis_blockout(&dsp, &block) == 1) {
                vorbis_analysis(&block, nullptr);
                vorbis_bitrate_addblock(&block);
                ogg_packet packet;
                while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1)
                    benchmark::DoNotOptimize(packet.bytes);
            }
        }
        // Cleared in the reverse of the order in which they were set up.
        vorbis_block_clear(&block);
        vorbis_dsp_clear(&dsp);
        vorbis_info_clear(&info);
    }
    Finish(state);
}

// Write callback that drops the encoded bytes and reports success, so the encoder goes on.
FLAC__StreamEncoderWriteStatus DiscardFlac(const FLAC__StreamEncoder*, const FLAC__byte[], size_t bytes, uint32_t,
    uint32_t, void*)
{
    benchmark::DoNotOptimize(bytes);
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

void Bare_Flac(benchmark::State& state)
{
    const std::vector<float>& samples = Samples();
    // Allocated once; the conversion below runs inside the timed loop, so its cost counts.
    std::vector<FLAC__int32> ints(samples.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < samples.size(); ++i)
            ints[i] = static_cast<FLAC__int32>(std::lrint(samples[i] * 32767.0f));
        FLAC__StreamEncoder* flac = FLAC__stream_encoder_new();
        FLAC__stream_encoder_set_channels(flac, 2);
        FLAC__stream_encoder_set_bits_per_sample(flac, 16);
        FLAC__stream_encoder_set_sample_rate(flac, Rate);
        FLAC__stream_encoder_set_compression_level(flac, 5);
        // Only a write callback is given, so the output goes to DiscardFlac and nowhere else.
        FLAC__stream_encoder_init_stream(flac, DiscardFlac, nullptr, nullptr, nullptr, nullptr);
        // The count is in frames, half the interleaved ints: 1,323,000.
        FLAC__stream_encoder_process_interleaved(flac, ints.data(), static_cast<unsigned>(ints.size() / 2));
        // Encodes what is still buffered and ends the stream.
        FLAC__stream_encoder_finish(flac);
        FLAC__stream_encoder_delete(flac);
    }
    Finish(state);
}

} // namespace

// Process CPU time counts every thread, not just the benchmark's, so an encoder's writer thread
// counts too; Layer_NoEncoder is the figure to subtract from each Layer row.
BENCHMARK(Layer_NoEncoder)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(Layer_Wav)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(Layer_Mp3)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(Bare_Mp3)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(Layer_Ogg)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(Bare_Ogg)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(Layer_Flac)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(Bare_Flac)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
