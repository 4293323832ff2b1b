// Files that do not hold to what they began with or claim: MP3s joined end to end whose channel
// count or rate changes, lengths past 2^31 seconds, gigabytes claimed over nothing, FLAC with
// noise written into it, and a file whose reads never answer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cmath>
#include <filesystem>
#include <thread>
#include <cstdio>
#include <algorithm>

#include "platform/audio/AudioLibrary.h"
#include "platform/audio/FfmpegLibrary.h"
#include "platform/audio/OggPackets.h"
#include "platform/audio/TimedOpen.h"
#include "tests/platform/AudioTestSupport.h"
#include "tests/support/StallingFiles.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempFolder.h"

using namespace audiotest;

namespace {

constexpr double MaxLengthSeconds = 2147483647.0; // 2^31 - 1

// A constant-bitrate MP3 without an Xing header, so that the length of the joined file is told
// from its size, as for a stream. pan, when given, places the tone in the channels.
std::string Mp3Part(const TempFolder& folder, const std::string& name, int chans, int rate, const char* pan)
{
    auto file = folder / name;
    std::string filter = "volume=4";
    if (pan)
        filter += std::string(",") + pan;
    RunOrFail({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
        "sine=frequency=441:sample_rate=" + std::to_string(rate) + ":duration=2", "-af", filter, "-ac",
        std::to_string(chans), "-c:a", "libmp3lame", "-b:a", "64k", "-write_xing", "0", "-id3v2_version", "0",
        file.string()});
    return ReadFileBytes(file);
}

struct JoinCase {
    const char* name;
    int firstChans, firstRate;
    int secondChans, secondRate;
    const char* secondPan;
};

// The stream keeps the format it opened with: a tail in another layout is mixed into it, a tail
// at another rate resampled to it, so it plays at its pitch for its whole length.
TEST(AudioFormatChange, JoinedMp3sPlayTheirTailInTheFormatTheyOpenedWith)
{
    const JoinCase cases[] = {
        {"stereo then mono", 2, 44100, 1, 44100, nullptr},
        {"44.1 then 22.05 kHz", 2, 44100, 2, 22050, nullptr},
        {"mono then a stereo tail heard on the right", 1, 44100, 2, 44100, "pan=stereo|c0=0*c0|c1=c0"},
    };
    TempFolder folder;
    QuietDevice device;
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string joined = Mp3Part(folder, "a.mp3", c.firstChans, c.firstRate, nullptr) +
            Mp3Part(folder, "b.mp3", c.secondChans, c.secondRate, c.secondPan);
        WriteFileBytes(folder / "joined.mp3", joined);
        std::uint32_t stream = OpenFile(folder / "joined.mp3");
        ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
        BASS_CHANNELINFO info{};
        ASSERT_TRUE(BASS_ChannelGetInfo(stream, &info));
        ASSERT_EQ(info.chans, static_cast<std::uint32_t>(c.firstChans));
        ASSERT_EQ(info.freq, static_cast<std::uint32_t>(c.firstRate));
        // Told from the size and the first frame's bitrate, which both parts share; the encoders'
        // padding makes it a little long.
        EXPECT_NEAR(BASS_ChannelBytes2Seconds(stream, BASS_ChannelGetLength(stream, BASS_POS_BYTE)), 4.0, 0.15);

        std::vector<float> samples = DecodeAll(stream);
        EXPECT_NEAR(static_cast<double>(samples.size() / info.chans) / info.freq, 4.0, 0.1);
        for (int side = 0; side < c.firstChans; ++side) {
            std::vector<float> channel = ChannelOf(samples, c.firstChans, side);
            ASSERT_GT(channel.size(), static_cast<std::size_t>(info.freq) * 7 / 2);
            std::vector<float> tail(channel.begin() + info.freq * 5 / 2, channel.begin() + info.freq * 7 / 2);
            EXPECT_GT(Rms(tail), 0.1) << "side " << side;
            EXPECT_NEAR(ZeroCrossingFrequency(tail, info.freq), 441, 3) << "side " << side;
        }
        BASS_StreamFree(stream);
    }
}

void PutBigEndian(std::string& bytes, std::size_t at, std::uint64_t value, int count)
{
    for (int i = count - 1; i >= 0; --i, value >>= 8)
        bytes[at + i] = static_cast<char>(value & 0xFF);
}

// FLAC at 16 Hz whose STREAMINFO claims 2^36 - 1 samples: about 4.3e9 seconds.
std::filesystem::path FlacClaimingTooMuch(const TempFolder& folder)
{
    auto file = folder / "low.flac";
    RunOrFail({"sox", "-n", "-r", "16", "-c", "1", file.string(), "synth", "100", "sine", "2"});
    std::string flac = ReadFileBytes(file);
    // STREAMINFO follows "fLaC" and its 4-byte block header; the 36-bit sample count fills the
    // low nibble of byte 13 of the block and the 4 bytes after it.
    std::size_t count = 8 + 13;
    flac[count] = static_cast<char>(flac[count] | 0x0F);
    PutBigEndian(flac, count + 1, 0xFFFFFFFF, 4);
    WriteFileBytes(file, flac);
    return file;
}

// Ogg Vorbis whose last page claims granule 2^62, its checksum made good again.
std::filesystem::path OggClaimingTooMuch(const TempFolder& folder)
{
    auto file = folder / "long.ogg";
    MakeTone(file, 441, 1.0);
    std::string ogg = ReadFileBytes(file);
    std::size_t last = ogg.rfind("OggS");
    for (int i = 0; i < 8; ++i)
        ogg[last + 6 + i] = static_cast<char>(i == 7 ? 0x40 : 0); // little-endian 2^62
    std::uint32_t crc = OggPageChecksum(std::string_view(ogg).substr(last));
    for (int i = 0; i < 4; ++i)
        ogg[last + 22 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    WriteFileBytes(file, ogg);
    return file;
}

// The reported length stops short of 2^31 seconds, which time texts and byte counts hold, and
// the file still plays what it has.
TEST(AudioHugeLength, LengthsClaimedPast2To31SecondsAreCutThere)
{
    TempFolder folder;
    QuietDevice device;
    const struct {
        std::filesystem::path file;
        double seconds; // what the file holds
    } cases[] = {
        {FlacClaimingTooMuch(folder), 100.0},
        {OggClaimingTooMuch(folder), 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        std::uint32_t stream = OpenFile(c.file);
        ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
        double length = BASS_ChannelBytes2Seconds(stream, BASS_ChannelGetLength(stream, BASS_POS_BYTE));
        EXPECT_LE(length, MaxLengthSeconds);
        EXPECT_GT(length, MaxLengthSeconds - 2);
        BASS_CHANNELINFO info{};
        ASSERT_TRUE(BASS_ChannelGetInfo(stream, &info));
        std::vector<float> samples = DecodeAll(stream);
        EXPECT_NEAR(static_cast<double>(samples.size() / info.chans) / info.freq, c.seconds, 0.05);
    }
}

// A WAV whose header claims 4 GB over a sparse body, which FFmpeg reads through for minutes,
// every read answering at once: the open gives up once its own work passes its limit, and says why.
TEST(AudioHugeLength, AFileClaimingGigabytesOverASparseBodyFailsWithinSeconds)
{
    TempFolder folder;
    QuietDevice device;
    const auto file = folder / "claims4gb.wav";
    WriteWavClaimingGigabytes(file);

    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(OpenFile(file), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_TIMEOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - started, audio::FileOpenWorkLimit);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
}

// A pipe with a writer that never writes stands in for a network mount that stopped answering:
// the read that waits cannot be interrupted, yet the open answers once it has waited a few
// seconds, and the thread that waited ends once the pipe lets it go.
TEST(AudioStalledFile, AnOpenWhoseReadsNeverAnswerFailsOnceTheyHaveGivenNothingForAWhile)
{
    TempFolder folder;
    NamedPipe pipe(folder / "stalled.flac");
    pipe.HoldSilentWriter();
    ASSERT_NE(Ffmpeg(), nullptr); // loaded first: the wait is the file's
    const auto started = std::chrono::steady_clock::now();
    int error = BASS_OK;
    const audio::OpenedDecoder opened = audio::OpenWhileReading(
        "file:" + pipe.Path().string(), audio::LocalFileOptions(), [] { return BASS_OK; }, error);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(opened.decoder, nullptr);
    EXPECT_EQ(error, BASS_ERROR_TIMEOUT);
    EXPECT_GE(took, audio::FileStallTimeout);
    EXPECT_LT(took, audio::FileStallTimeout + std::chrono::seconds(3));
    pipe.ReleaseReadersAfter(std::chrono::milliseconds(0));
}

// A file's open that waits on a stalled read ends at the abort of opens when its thread asked for
// that, and only then: another thread's open of a file is no one's to cancel.
TEST(AudioStalledFile, TheAbortEndsTheFileOpensOfThreadsThatAskedForIt)
{
    TempFolder folder;
    NamedPipe pipe(folder / "stalled.flac");
    pipe.HoldSilentWriter();
    ASSERT_NE(Ffmpeg(), nullptr);
    // Opened without the regular-file check, which a pipe fails, so that its first read stalls.
    const auto openStalled = [&](bool abortable, std::chrono::nanoseconds& took, int& error) {
        std::thread([&, abortable] {
            BASS_SetThreadFileOpensAbortable(abortable);
            const auto started = std::chrono::steady_clock::now();
            const audio::OpenedDecoder opened = audio::OpenWhileReading(
                "file:" + pipe.Path().string(), audio::LocalFileOptions(), [] { return BASS_OK; }, error);
            took = std::chrono::steady_clock::now() - started;
        }).join();
    };
    for (const bool abortable : {true, false}) {
        SCOPED_TRACE(abortable ? "abortable" : "not abortable");
        std::atomic<bool> opening{true};
        std::thread aborter([&] {
            while (opening) {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                BASS_StreamAbortURLOpens();
            }
        });
        std::chrono::nanoseconds took{};
        int error = BASS_OK;
        openStalled(abortable, took, error);
        opening = false;
        aborter.join();
        EXPECT_EQ(error, BASS_ERROR_TIMEOUT);
        if (abortable)
            EXPECT_LT(took, std::chrono::seconds(2));
        else
            EXPECT_GE(took, audio::FileStallTimeout);
    }
    pipe.ReleaseReadersAfter(std::chrono::milliseconds(0));
}

// A source that answers every read, if slowly, is never given up on, however long the whole open
// takes: a WAV that trickles into a pipe over more than the stall's time opens and decodes whole.
TEST(AudioStalledFile, ASlowSourceThatKeepsAnsweringOpens)
{
    TempFolder folder;
    const auto wav = folder / "tone.wav";
    RunOrFail({"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", wav.string(), "synth", "0.2", "sine", "440"});
    const std::string bytes = ReadFileBytes(wav);
    NamedPipe pipe(folder / "slow.wav");
    ASSERT_NE(Ffmpeg(), nullptr);
    // An open that gives up leaves the writer a pipe with no reader: that fails the test below
    // rather than ending it.
    std::signal(SIGPIPE, SIG_IGN);
    constexpr std::size_t Piece = 256;
    const auto gap = std::chrono::milliseconds(700);
    ASSERT_GT(gap * (bytes.size() / Piece), audio::FileStallTimeout + std::chrono::seconds(1));
    std::thread writer([&] {
        std::FILE* out = std::fopen(pipe.Path().c_str(), "wb");
        ASSERT_NE(out, nullptr);
        for (std::size_t at = 0; at < bytes.size(); at += Piece) {
            std::fwrite(bytes.data() + at, 1, std::min(Piece, bytes.size() - at), out);
            std::fflush(out);
            std::this_thread::sleep_for(gap);
        }
        std::fclose(out);
    });
    int error = BASS_OK;
    const audio::OpenedDecoder opened = audio::OpenWhileReading(
        "file:" + pipe.Path().string(), audio::LocalFileOptions(), [] { return BASS_OK; }, error);
    writer.join();
    ASSERT_NE(opened.decoder, nullptr) << error;
    EXPECT_EQ(opened.decoder->Rate(), 8000u);
}

// Pseudo-random bytes over bytes[from, to).
void WriteNoise(std::string& bytes, std::size_t from, std::size_t to)
{
    std::uint32_t seed = 77;
    for (std::size_t i = from; i < to; ++i) {
        seed = seed * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>(seed >> 24);
    }
}

// 60 kB of noise over a FLAC costs the seconds it covers, not the rest of the file.
TEST(AudioDamagedFile, FlacPlaysOnPastNoiseWrittenIntoIt)
{
    TempFolder folder;
    QuietDevice device;
    auto file = folder / "damaged.flac";
    MakeTone(file, 441, 20.0);
    std::string flac = ReadFileBytes(file);
    ASSERT_GT(flac.size(), 200000u);
    WriteNoise(flac, 10000, 70000);
    WriteFileBytes(file, flac);
    std::uint32_t stream = OpenFile(file);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    std::vector<float> left = ChannelOf(DecodeAll(stream), 2, 0);
    ASSERT_GT(left.size() / 44100.0, 15.0);
    EXPECT_LE(left.size() / 44100.0, 20.0);
    std::vector<float> tail(left.end() - 44100, left.end());
    EXPECT_NEAR(ZeroCrossingFrequency(tail, 44100), 441, 2);
}

// A file whose header is whole but from which no audio at all can be decoded fails to open.
TEST(AudioDamagedFile, AFileThatYieldsNothingFailsToOpen)
{
    TempFolder folder;
    QuietDevice device;
    auto file = folder / "noise.flac";
    MakeTone(file, 441, 2.0);
    std::string flac = ReadFileBytes(file);
    // The metadata blocks after "fLaC" are kept, each a 4-byte header (the last one flagged)
    // and its body.
    std::size_t audio = 4;
    for (bool last = false; !last && audio + 4 <= flac.size();) {
        last = (flac[audio] & 0x80) != 0;
        audio += 4 + ((std::size_t{static_cast<unsigned char>(flac[audio + 1])} << 16) |
            (std::size_t{static_cast<unsigned char>(flac[audio + 2])} << 8) |
            static_cast<unsigned char>(flac[audio + 3]));
    }
    ASSERT_LT(audio, flac.size());
    WriteNoise(flac, audio, flac.size());
    WriteFileBytes(file, flac);
    EXPECT_EQ(OpenFile(file), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
}

} // namespace
