// Decoding local files: length, level, frequency and sample-exact seeking of each format, MIDI
// through the SoundFont, and the errors of files that cannot play.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "platform/audio/AudioLibrary.h"
#include "tests/platform/AudioTestSupport.h"
#include "tests/support/StallingFiles.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempFolder.h"

using namespace audiotest;

namespace {

// One row per encoded format; the two tolerances are zero for the lossless files, so those must
// match the tone and the reference decode exactly, up to the 1e-9 or 1e-6 slack added at each
// check.
struct FormatCase {
    const char* name;
    int rate;
    double lengthTolerance; // seconds: lossy encoders pad
    double seekTolerance;   // RMS difference allowed between a seek and decoding from the start
                            // (one sample off on the sweep would give 0.04 or more)
};

// gtest finds this overload by argument-dependent lookup in the same unnamed namespace, so a
// failing case is reported by file name rather than as a raw byte dump of the struct.
void PrintTo(const FormatCase& format, std::ostream* out)
{
    *out << format.name;
}

// The Opus row uses 48000 because Opus decodes only at 48 kHz; the tolerances grow with how much
// padding each lossy encoder adds at the edges.
const FormatCase Formats[] = {
    {"tone.wav", 44100, 0.0, 0.0},
    {"tone.flac", 44100, 0.0, 0.0},
    {"tone.ogg", 44100, 0.01, 0.001},
    {"tone.opus", 48000, 0.03, 0.001},
    {"tone.mp3", 44100, 0.06, 0.001},
    {"tone.m4a", 44100, 0.05, 0.001},
};

class AudioDecode : public ::testing::TestWithParam<FormatCase> {
protected:
    TempFolder folder;
    QuietDevice device;
};

TEST_P(AudioDecode, GivesTheToneAtItsLengthLevelAndFrequency)
{
    const FormatCase& format = GetParam();
    auto file = folder / format.name;
    // A 441 Hz tone, 3 s long, at the format's rate with amplitude 0.5, the argument order
    // matching the Tone helper of the effects tests.
    MakeTone(file, 441, 3.0, format.rate, 0.5);
    std::uint32_t stream = OpenFile(file);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();

    BASS_CHANNELINFO info{};
    ASSERT_TRUE(BASS_ChannelGetInfo(stream, &info));
    EXPECT_EQ(info.freq, static_cast<std::uint32_t>(format.rate));
    EXPECT_EQ(info.chans, 2u);
    EXPECT_TRUE(info.flags & BASS_SAMPLE_FLOAT);

    double length = BASS_ChannelBytes2Seconds(stream, BASS_ChannelGetLength(stream, BASS_POS_BYTE));
    // The 1e-9 slack lets a zero tolerance pass when the byte-to-seconds conversion rounds.
    EXPECT_NEAR(length, 3.0, format.lengthTolerance + 1e-9);

    std::vector<float> samples = DecodeAll(stream);
    // Samples are interleaved stereo, so frames are half the count; at 44100 Hz, 132300 frames
    // give exactly 3.0 s.
    double decoded = static_cast<double>(samples.size() / 2) / format.rate;
    EXPECT_NEAR(decoded, 3.0, format.lengthTolerance + 1e-9);
    std::vector<float> left = ChannelOf(samples, 2, 0);
    // Frames from 0.5 s to 2.5 s, for example 22050 to 110250 at 44100 Hz, so encoder fade-in and
    // padding at either end do not skew the level or the frequency.
    std::vector<float> middle(left.begin() + format.rate / 2, left.begin() + format.rate * 5 / 2);
    // A sine of peak 0.5 has RMS 0.5/√2, about 0.354.
    EXPECT_NEAR(Rms(middle), 0.5 / std::sqrt(2.0), 0.02);
    EXPECT_NEAR(ZeroCrossingFrequency(middle, format.rate), 441, 1.0);
    // The stream is already drained, so a further read of 1024 float bytes must return all bits
    // set (-1) and report BASS_ERROR_ENDED; samples only serves as a large enough buffer.
    EXPECT_EQ(BASS_ChannelGetData(stream, samples.data(), 1024 | BASS_DATA_FLOAT), ~std::uint32_t{0});
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ENDED);
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_STOPPED);
    EXPECT_TRUE(BASS_StreamFree(stream));
}

TEST_P(AudioDecode, SeeksToTheExactSample)
{
    const FormatCase& format = GetParam();
    auto file = folder / format.name;
    // A sweep changes frequency continuously, so each frame differs from its neighbours and a seek
    // landing one frame off shows up in the RMS difference.
    MakeSweep(file, 3.0, format.rate);
    std::uint32_t stream = OpenFile(file);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    std::vector<float> reference = DecodeAll(stream);

    // An odd frame well inside the file; after a seek decoders need a moment to settle, so the
    // comparison starts 4096 frames later.
    const std::size_t target = static_cast<std::size_t>(format.rate) * 17 / 10 + 13;
    // Byte positions count interleaved stereo floats, 8 bytes per frame: at 44100 Hz the target is
    // 74970 + 13 = 74983 frames, or 599864 bytes.
    std::uint64_t bytes = target * 2 * sizeof(float);
    // BASS_POS_FLUSH discards anything decoded before the seek, so the next read starts at the new
    // position.
    ASSERT_TRUE(BASS_ChannelSetPosition(stream, bytes, BASS_POS_BYTE | BASS_POS_FLUSH)) << BASS_ErrorGetCode();
    EXPECT_EQ(BASS_ChannelGetPosition(stream, BASS_POS_BYTE), bytes);
    std::vector<float> after = DecodeFrames(stream, 8192);
    ASSERT_EQ(after.size(), 8192u * 2);
    double sum = 0;
    // after[0] is frame target, so interleaved index i lines up with reference[target * 2 + i];
    // the first 4096 frames are skipped while the decoder settles.
    for (std::size_t i = 4096 * 2; i < after.size(); ++i) {
        double d = after[i] - reference[target * 2 + i];
        sum += d * d;
    }
    // RMS over the 4096 compared frames, both channels, which is 8192 values.
    double difference = std::sqrt(sum / (4096 * 2));
    EXPECT_LE(difference, format.seekTolerance + 1e-6);
    // Decoding 8192 frames after the seek must advance the reported position by exactly 8192
    // frames of bytes, with no frames dropped or repeated.
    EXPECT_EQ(BASS_ChannelGetPosition(stream, BASS_POS_BYTE), (target + 8192) * 2 * sizeof(float));
}

// Test names take the extension without its dot, so "tone.opus" yields "opus", as in
// Formats/AudioDecode.SeeksToTheExactSample/opus.
INSTANTIATE_TEST_SUITE_P(Formats, AudioDecode, ::testing::ValuesIn(Formats),
    [](const auto& info) { return std::filesystem::path(info.param.name).extension().string().substr(1); });

TEST(AudioDecodeMidi, PlaysTheNoteThroughTheSoundFont)
{
    ASSERT_TRUE(std::filesystem::exists(SoundFontPath)) << "timgm6mb-soundfont is missing";
    TempFolder folder;
    QuietDevice device;
    std::uint32_t font = BASS_MIDI_FontInit(SoundFontPath, 0);
    ASSERT_NE(font, 0u) << BASS_ErrorGetCode();
    // Preset -1 maps every preset of the font, bank 0; passing handle 0 to
    // BASS_MIDI_StreamSetFonts makes this the default font for MIDI streams created afterwards.
    BASS_MIDI_FONT entry{font, -1, 0};
    ASSERT_TRUE(BASS_MIDI_StreamSetFonts(0, &entry, 1));
    auto file = folder / "a4.mid";
    MakeMidi(file, 69, 73, 2.0); // A4 on a flute: nearly a sine at 440 Hz

    // The first pass opens the MIDI file through the plain file path; the second goes through the
    // MIDI-specific call so that the sinc interpolation flag applies.
    for (std::uint32_t flags : {FileFlags, FileFlags | BASS_MIDI_SINCINTER}) {
        std::wstring path = file.wstring();
        std::uint32_t stream = (flags & BASS_MIDI_SINCINTER)
            ? BASS_MIDI_StreamCreateFile(false, path.c_str(), 0, 0, flags, 0)
            : BASS_StreamCreateFile(false, path.c_str(), 0, 0, flags);
        ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
        double length = BASS_ChannelBytes2Seconds(stream, BASS_ChannelGetLength(stream, BASS_POS_BYTE));
        EXPECT_NEAR(length, 2.0, 0.01);
        BASS_CHANNELINFO info{};
        ASSERT_TRUE(BASS_ChannelGetInfo(stream, &info));
        std::vector<float> samples = DecodeAll(stream);
        // The MIDI stream chooses its own rate, so the frame count is divided by info.freq rather
        // than by a fixed rate.
        EXPECT_NEAR(samples.size() / 2.0 / info.freq, 2.0, 0.01);
        std::vector<float> left = ChannelOf(samples, 2, 0);
        std::vector<float> middle(left.begin() + info.freq / 2, left.begin() + info.freq * 3 / 2);
        EXPECT_GT(Rms(middle), 0.01);
        double at440 = ToneLevel(middle, info.freq, 440);
        // The neighbouring candidates are an octave below, a fifth below, the semitones on either
        // side of A4 and an octave above; 440 Hz must carry more than twice the level of each.
        for (double other : {220.0, 330.0, 415.0, 466.0, 880.0})
            EXPECT_GT(at440, 2 * ToneLevel(middle, info.freq, other)) << other;

        // Seeking to 1 s and decoding on reaches the end at 2 s, the notes after 1 s sounding.
        ASSERT_TRUE(BASS_ChannelSetPosition(stream, BASS_ChannelSeconds2Bytes(stream, 1.0), BASS_POS_BYTE));
        std::vector<float> rest = DecodeAll(stream);
        // The file is 2 s long, so decoding on from 1 s must give 1 s more.
        EXPECT_NEAR(rest.size() / 2.0 / info.freq, 1.0, 0.01);
        EXPECT_GT(Rms(ChannelOf(rest, 2, 0)), 0.005);
        BASS_StreamFree(stream);
    }
    EXPECT_TRUE(BASS_MIDI_FontFree(font));
}

TEST(AudioDecodeErrors, FilesThatCannotPlayFailWithTheirCodes)
{
    TempFolder folder;
    QuietDevice device;
    MakeTone(folder / "good.flac", 440, 1.0);
    std::string flac = ReadFileBytes(folder / "good.flac");
    // 30 bytes keep the start of the FLAC file but stop before the 42 bytes that the marker, block
    // header and STREAMINFO body need.
    WriteFileBytes(folder / "truncated.flac", flac.substr(0, 30));
    std::string garbage;
    // 20000 bytes of a fixed arithmetic pattern with values 0 to 250, the same on every run.
    for (int i = 0; i < 20000; ++i)
        garbage += static_cast<char>((i * 7919 + 13) % 251);
    WriteFileBytes(folder / "garbage.mp3", garbage);
    WriteFileBytes(folder / "empty.wav", "");
    WriteFileBytes(folder / "empty.mid", "");
    // The text starts with the MIDI header's chunk id but carries none of the header fields after
    // it.
    WriteFileBytes(folder / "garbage.mid", "MThd is not enough");
    std::filesystem::create_directory(folder / "folder.mp3");
    // Pipes are refused untouched: an open of one waits for a writer, a read for data.
    NamedPipe pipe(folder / "pipe.mp3");
    NamedPipe silent(folder / "silent.flac");
    // This pipe gets a writer that opens it but sends nothing, so a plain open would succeed and
    // the first read would wait.
    silent.HoldSilentWriter();
    NamedPipe midiPipe(folder / "pipe.mid");
    for (NamedPipe* waiting : {&pipe, &silent, &midiPipe})
        waiting->ReleaseReadersAfter(std::chrono::seconds(10));

    // Each path with the error code its failed open must leave.
    const struct {
        std::filesystem::path file;
        int error;
    } cases[] = {
        {folder / "missing.mp3", BASS_ERROR_FILEOPEN},
        {folder / "folder.mp3", BASS_ERROR_FILEOPEN},
        {folder / "garbage.mp3", BASS_ERROR_FILEFORM},
        {folder / "truncated.flac", BASS_ERROR_FILEFORM},
        {folder / "empty.wav", BASS_ERROR_FILEEMPTY},
        {folder / "empty.mid", BASS_ERROR_FILEEMPTY},
        {folder / "garbage.mid", BASS_ERROR_FILEFORM},
        {folder / "missing.mid", BASS_ERROR_FILEOPEN},
        {pipe.Path(), BASS_ERROR_FILEOPEN},
        {silent.Path(), BASS_ERROR_FILEOPEN},
        {midiPipe.Path(), BASS_ERROR_FILEOPEN},
        {"/dev/zero", BASS_ERROR_FILEOPEN}, // endless
        // Local names go to the file protocol alone: other protocols' syntax is just a name.
        {"concat:" + (folder / "good.flac").string(), BASS_ERROR_FILEOPEN},
    };
    // Every case must return handle 0 and set that case's code.
    for (const auto& c : cases) {
        EXPECT_EQ(OpenFile(c.file), 0u) << c.file;
        EXPECT_EQ(BASS_ErrorGetCode(), c.error) << c.file;
    }
    // The video probe refuses a pipe the same way, at once.
    NamedPipe film(folder / "film.mp4");
    film.ReleaseReadersAfter(std::chrono::seconds(10));
    const std::wstring probed = film.Path().wstring();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(BASS_FileHasVideo(probed.c_str(), BASS_UNICODE));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
    // A limit of 5 s, well under the 10 s after which the readers are released, so passing shows
    // the refusal came at once rather than after waiting on the pipe.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST(AudioDecodeErrors, AFileCutShortEndsEarlyWithoutFailing)
{
    TempFolder folder;
    QuietDevice device;
    MakeTone(folder / "whole.wav", 440, 2.0);
    std::string wav = ReadFileBytes(folder / "whole.wav");
    // Keeping the first half of the bytes keeps the header and about half the sample data, so
    // roughly 1 s of the 2 s tone.
    WriteFileBytes(folder / "cut.wav", wav.substr(0, wav.size() / 2));
    std::uint32_t stream = OpenFile(folder / "cut.wav");
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    std::vector<float> samples = DecodeAll(stream);
    // The shortened file must decode to about 1 s and then stop instead of failing, whatever
    // length its header still claims.
    EXPECT_NEAR(samples.size() / 2.0 / 44100, 1.0, 0.01);
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_STOPPED);
}

TEST(AudioDecodeErrors, CallsOnStaleHandlesFailHarmlessly)
{
    TempFolder folder;
    QuietDevice device;
    MakeTone(folder / "a.wav", 440, 0.5);
    std::uint32_t stream = OpenFile(folder / "a.wav");
    ASSERT_TRUE(BASS_StreamFree(stream));
    // A second free of the same handle fails with BASS_ERROR_HANDLE and has no further effect.
    EXPECT_FALSE(BASS_StreamFree(stream));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    // A freed handle reads as stopped, yet the call still sets BASS_ERROR_HANDLE.
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    EXPECT_FALSE(BASS_ChannelRemoveSync(stream, 1));
    BASS_CHANNELINFO info{};
    EXPECT_FALSE(BASS_ChannelGetInfo(stream, &info));
    EXPECT_EQ(BASS_ChannelGetTags(stream, BASS_TAG_OGG), nullptr);
}

} // namespace

namespace {

TEST(AudioDecodeTags, FileStreamsAndTheirTempoStreamsAnswerWithTheFilesTags)
{
    TempFolder folder;
    QuietDevice device;
    auto file = folder / "tagged.flac";
    MakeTone(folder / "plain.flac", 440, 0.5);
    // ffmpeg copies the FLAC audio unchanged and writes the two fields as Vorbis comments, the tag
    // form FLAC stores.
    RunOrFail({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", (folder / "plain.flac").string(), "-c",
        "copy", "-metadata", "TITLE=Song", "-metadata", "CHAPTER001=00:00:00.000", file.string()});
    std::uint32_t source = OpenFile(file);
    ASSERT_NE(source, 0u);
    const char* comments = BASS_ChannelGetTags(source, BASS_TAG_OGG);
    ASSERT_NE(comments, nullptr);
    std::string list;
    // The BASS_TAG_OGG block is a run of null-terminated strings ending with an empty one; each is
    // joined with a "|" so a whole entry can be matched.
    for (const char* item = comments; *item; item += std::strlen(item) + 1)
        list += std::string(item) + "|";
    EXPECT_NE(list.find("TITLE=Song|"), std::string::npos) << list;
    EXPECT_NE(list.find("CHAPTER001=00:00:00.000|"), std::string::npos) << list;
    // FLAC carries neither ID3 nor stream metadata, so those kinds give null.
    EXPECT_EQ(BASS_ChannelGetTags(source, BASS_TAG_ID3), nullptr);
    EXPECT_EQ(BASS_ChannelGetTags(source, BASS_TAG_META), nullptr);
    EXPECT_EQ(BASS_ChannelGetTags(source, BASS_TAG_OGG), comments); // the same block, still valid

    // BASS_FX_FREESOURCE ties the source's lifetime to the tempo stream.
    std::uint32_t tempo = BASS_FX_TempoCreate(source, BASS_SAMPLE_FLOAT | BASS_FX_FREESOURCE);
    ASSERT_NE(tempo, 0u);
    // The tempo stream passes the request on to its source and returns the same pointer, not a
    // copy.
    EXPECT_EQ(BASS_ChannelGetTags(tempo, BASS_TAG_OGG), comments);
}

} // namespace
