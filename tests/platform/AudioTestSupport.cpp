/*
 * Makes test audio, then decodes and measures it. Tone, sweep and multichannel files come from sox
 * or ffmpeg; DSF and MIDI files are written byte by byte. A test's usual path is: a Make function
 * writes the file, OpenFile opens it, DecodeFrames or DecodeAll pulls float samples, ChannelOf
 * splits out one side, and Rms, ZeroCrossingFrequency or ToneDominates measure it. OpenFile needs
 * an initialised device, which QuietDevice provides for its lifetime.
 */
#include "tests/platform/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <numbers>

#include "tests/support/RunProcess.h"
#include "tests/support/TempFolder.h"

namespace audiotest {
namespace {

std::string Number(double value)
{
    return std::to_string(value);
}

// Writes a MIDI variable-length number, seven bits per byte, most significant first, with the top
// bit set on every byte but the last. For 480, the last byte is 0x60 and 3 is put in front as
// 0x83, giving 0x83 0x60; 0 gives a single zero byte.
void PutVarLength(std::string& out, std::uint32_t value)
{
    std::string bytes(1, static_cast<char>(value & 0x7F));
    while (value >>= 7)
        bytes.insert(bytes.begin(), static_cast<char>(0x80 | (value & 0x7F)));
    out += bytes;
}

// Writes the low bytes of value, most significant first; any higher bits are dropped, so 6 over 4
// bytes gives 00 00 00 06.
void PutBigEndian(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace

namespace {

// Only these extensions go to ffmpeg; every other file is made by sox.
bool EncodedByFfmpeg(const std::filesystem::path& file)
{
    const std::string extension = file.extension().string();
    return extension == ".opus" || extension == ".m4a" || extension == ".mp3";
}

// A mono lavfi source, shaped by the filter and made stereo, encoded in the file's format.
void EncodeWithFfmpeg(const std::string& source, const std::string& filter, const std::filesystem::path& file)
{
    const std::string extension = file.extension().string();
    std::vector<std::string> command = {"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi",
        "-i", source, "-af", filter + "pan=stereo|c0=c0|c1=c0"};
    if (extension == ".opus")
        command.insert(command.end(), {"-c:a", "libopus", "-b:a", "96k"});
    else if (extension == ".mp3")
        command.insert(command.end(), {"-c:a", "libmp3lame", "-b:a", "192k"});
    else
        command.insert(command.end(), {"-c:a", "aac", "-b:a", "128k"});
    command.push_back(file.string());
    RunOrFail(command);
}

} // namespace

void MakeTone(const std::filesystem::path& file, double frequency, double seconds, int rate, double amplitude)
{
    if (EncodedByFfmpeg(file)) {
        EncodeWithFfmpeg("sine=frequency=" + Number(frequency) + ":sample_rate=" + std::to_string(rate) +
            ":duration=" + Number(seconds), "volume=" + Number(amplitude * 8) + ",", file);
        return;
    }
    RunOrFail({"sox", "-n", "-r", std::to_string(rate), "-c", "2", file.string(), "synth", Number(seconds),
        "sine", Number(frequency), "vol", Number(amplitude)});
}

void MakeSweep(const std::filesystem::path& file, double seconds, int rate, double amplitude)
{
    if (EncodedByFfmpeg(file)) {
        // The phase of a linear sweep from 200 Hz to 2 kHz over the length (sox sweeps its own way).
        const std::string phase = "2*PI*(200*t+" + Number(1800 / (2 * seconds)) + "*t*t)";
        EncodeWithFfmpeg("aevalsrc=" + Number(amplitude) + "*sin(" + phase + "):s=" + std::to_string(rate) +
            ":d=" + Number(seconds), "", file);
        return;
    }
    RunOrFail({"sox", "-n", "-r", std::to_string(rate), "-c", "2", file.string(), "synth", Number(seconds),
        "sine", "200-2000", "vol", Number(amplitude)});
}

void MakeChannelsTone(const std::filesystem::path& file, int chans, int rate, double frequency, double seconds)
{
    RunOrFail({"sox", "-n", "-r", std::to_string(rate), "-c", std::to_string(chans), file.string(), "synth",
        Number(seconds), "sine", Number(frequency), "vol", "0.5"});
}

void MakeDsf(const std::filesystem::path& file, double frequency, double seconds)
{
    constexpr std::uint32_t DsdRate = 2822400;
    constexpr std::size_t BlockBytes = 4096; // per channel, as the format fixes it
    const auto bits = static_cast<std::uint64_t>(seconds * DsdRate);
    // Bytes per channel are rounded up to whole blocks: 1.5 s is 4233600 bits, or 529200 bytes, so
    // 130 blocks.
    const std::size_t blocks = static_cast<std::size_t>((bits / 8 + BlockBytes - 1) / BlockBytes);
    // The DSD idle pattern pads the last block, so that its tail is silence.
    std::string data(blocks * BlockBytes * 2, static_cast<char>(0x69));
    double first = 0;
    double second = 0;
    double out = 1;
    // A second-order one-bit modulator: two integrators accumulate the error between the sine and
    // the last output, and the sign of the second one gives the next bit.
    for (std::uint64_t n = 0; n < bits; ++n) {
        double x = 0.4 * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(n) / DsdRate);
        first += x - out;
        second += first - out;
        out = second >= 0 ? 1.0 : -1.0;
        std::size_t byte = static_cast<std::size_t>(n / 8);
        // Blocks alternate between channels, 4096 bytes of channel 0 and then 4096 of channel 1;
        // byte 5000 lands at 8192 + 904 = 9096, with channel 1 at 13192.
        std::size_t offset = (byte / BlockBytes) * BlockBytes * 2 + byte % BlockBytes;
        for (std::size_t channel = 0; channel < 2; ++channel) {
            char& target = data[offset + channel * BlockBytes];
            // The first bit of each byte clears the idle pattern, and bits are then set from the
            // lowest upward.
            if (n % 8 == 0)
                target = 0;
            if (out > 0)
                target = static_cast<char>(target | (1 << (n % 8)));
        }
    }
    auto putLittle = [](std::string& to, std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            to += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    std::string dsf = "DSD ";
    putLittle(dsf, 28, 8);
    // The total file size is the 28-byte DSD chunk, the 52-byte fmt chunk, and the 12-byte data
    // header plus the data.
    putLittle(dsf, 28 + 52 + 12 + data.size(), 8);
    putLittle(dsf, 0, 8); // no metadata chunk
    dsf += "fmt ";
    putLittle(dsf, 52, 8);
    for (std::uint64_t field : {1u, 0u, 2u, 2u, DsdRate, 1u}) // version, DSD raw, stereo, 2 channels, rate, 1 bit
        putLittle(dsf, field, 4);
    putLittle(dsf, bits, 8);
    putLittle(dsf, BlockBytes, 4);
    putLittle(dsf, 0, 4);
    dsf += "data";
    // The data chunk's size counts its own 12-byte header.
    putLittle(dsf, 12 + data.size(), 8);
    WriteFileBytes(file, dsf + data);
}

void MakeMidi(const std::filesystem::path& file, int note, int program, double seconds,
    std::optional<std::uint32_t> tempo)
{
    constexpr std::uint32_t TicksPerQuarter = 480; // at the default 120 bpm: 960 ticks a second
    std::string track;
    if (tempo) {
        PutVarLength(track, 0);
        // A Set Tempo meta event; its three bytes are microseconds per quarter note.
        track += {char(0xFF), char(0x51), char(3)};
        PutBigEndian(track, *tempo, 3);
    }
    PutVarLength(track, 0);
    // A program change on MIDI channel 0, at delta 0.
    track += {char(0xC0), static_cast<char>(program)};
    // One note every half second, so that a seek lands shortly before a note starts.
    for (int i = 0; i < static_cast<int>(seconds * 2); ++i) {
        PutVarLength(track, 0);
        track += {char(0x90), static_cast<char>(note), char(100)};
        // Each note is released 480 ticks (one quarter) after it starts and the next begins at
        // once, so at the default tempo there are two notes a second.
        PutVarLength(track, 480);
        track += {char(0x80), static_cast<char>(note), char(0)};
    }
    PutVarLength(track, 0);
    track += {char(0xFF), char(0x2F), char(0)};
    std::string smf = "MThd";
    PutBigEndian(smf, 6, 4);
    // Format 0, one track, with TicksPerQuarter as the time division.
    PutBigEndian(smf, 0, 2);
    PutBigEndian(smf, 1, 2);
    PutBigEndian(smf, TicksPerQuarter, 2);
    smf += "MTrk";
    PutBigEndian(smf, static_cast<std::uint32_t>(track.size()), 4);
    smf += track;
    WriteFileBytes(file, smf);
}

std::string WrapRmid(const std::string& smf)
{
    // A RIFF chunk: the id, the body size as four little-endian bytes, then the body, padded with
    // one zero byte to even length; the pad is not counted in the size.
    auto chunk = [](const char* id, const std::string& body) {
        std::string bytes = id;
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((body.size() >> (8 * i)) & 0xFF);
        return bytes + body + (body.size() % 2 ? std::string(1, '\0') : std::string());
    };
    // "INFOabc" is seven bytes, so the LIST chunk gets a pad byte.
    std::string body = "RMID" + chunk("LIST", "INFOabc") + chunk("data", smf);
    return chunk("RIFF", body);
}

std::uint32_t OpenFile(const std::filesystem::path& file, std::uint32_t flags)
{
    std::wstring wide = file.wstring();
    // Offset 0 and length 0 open the whole file.
    return BASS_StreamCreateFile(false, wide.c_str(), 0, 0, flags);
}

std::vector<float> DecodeFrames(std::uint32_t channel, std::size_t frames)
{
    BASS_CHANNELINFO info{};
    BASS_ChannelGetInfo(channel, &info);
    // The buffer holds frames times the channel count, so a handle whose info cannot be read keeps
    // chans at 0 and asks for nothing.
    std::vector<float> samples(frames * info.chans);
    std::uint32_t got = BASS_ChannelGetData(channel, samples.data(),
        static_cast<std::uint32_t>(samples.size() * 4) | BASS_DATA_FLOAT);
    // ~0 is the library's error value and yields an empty result; otherwise bytes are turned into
    // floats, and near the end there may be fewer than asked.
    samples.resize(got == ~std::uint32_t{0} ? 0 : got / 4);
    return samples;
}

std::vector<float> DecodeAll(std::uint32_t channel)
{
    std::vector<float> all;
    std::vector<float> block(65536);
    for (;;) {
        std::uint32_t got = BASS_ChannelGetData(channel, block.data(),
            static_cast<std::uint32_t>(block.size() * 4) | BASS_DATA_FLOAT);
        // Reading stops on either an error or an empty read, which covers the end of a decoding
        // channel.
        if (got == ~std::uint32_t{0} || got == 0)
            break;
        all.insert(all.end(), block.begin(), block.begin() + got / 4);
    }
    return all;
}

std::vector<float> ChannelOf(const std::vector<float>& samples, int chans, int index)
{
    std::vector<float> mono;
    // Takes every chans-th sample from index onward; for stereo, index 1 gives samples 1, 3, 5 and
    // so on.
    for (std::size_t i = static_cast<std::size_t>(index); i < samples.size(); i += static_cast<std::size_t>(chans))
        mono.push_back(samples[i]);
    return mono;
}

double Rms(const std::vector<float>& mono)
{
    double sum = 0;
    for (float s : mono)
        sum += double{s} * s;
    // An empty input gives 0 rather than dividing by zero; a sine of amplitude a gives a/√2.
    return mono.empty() ? 0 : std::sqrt(sum / static_cast<double>(mono.size()));
}

double ZeroCrossingFrequency(const std::vector<float>& mono, double rate)
{
    std::size_t first = 0;
    std::size_t last = 0;
    int crossings = 0;
    for (std::size_t i = 1; i < mono.size(); ++i) {
        if (mono[i - 1] < 0 && mono[i] >= 0) {
            if (crossings == 0)
                first = i;
            last = i;
            ++crossings;
        }
    }
    // Rising crossings are counted, and full periods between the first and last are divided by
    // their span. For 441 Hz at 44100, ten crossings 900 samples apart give 9·44100/900 = 441;
    // fewer than two crossings give 0.
    return crossings < 2 ? 0 : (crossings - 1) * rate / static_cast<double>(last - first);
}

double ToneLevel(const std::vector<float>& mono, double rate, double frequency)
{
    // A Goertzel resonator tuned to frequency; the power is taken from the last two states and
    // divided by N², so the level does not grow with the input length.
    double coefficient = 2 * std::cos(2 * std::numbers::pi * frequency / rate);
    double s1 = 0;
    double s2 = 0;
    for (float x : mono) {
        double s = x + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return mono.empty() ? 0 : power / (static_cast<double>(mono.size()) * static_cast<double>(mono.size()));
}

bool ToneDominates(const std::vector<float>& mono, double rate, double frequency)
{
    double level = ToneLevel(mono, rate, frequency);
    // The tone's level must be at least twenty times the level at 2/3, 3/2 and 2 times its
    // frequency (for 441 Hz: 294, 661.5 and 882); silence fails on level > 0.
    for (double other : {frequency * 2 / 3, frequency * 3 / 2, frequency * 2}) {
        if (level < 20 * ToneLevel(mono, rate, other))
            return false;
    }
    return level > 0;
}

bool WaitUntilStopped(std::uint32_t channel)
{
    // Polls up to 500 times, 20 ms apart, for about ten seconds in all.
    for (int i = 0; i < 500; ++i) {
        if (BASS_ChannelIsActive(channel) == BASS_ACTIVE_STOPPED)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

QuietDevice::QuietDevice()
{
    // Device 0 is "No sound". EXPECT records a failure without leaving the constructor.
    EXPECT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
}

QuietDevice::~QuietDevice()
{
    // Frees the device along with any streams the test left open.
    BASS_Free();
}

} // namespace audiotest
