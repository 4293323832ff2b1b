// Encoders: a decode channel or a playing stream recorded to a file, read back with ffprobe and
// with the library's own decoder; the end of an encoder with its channel; a writer that stalls.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include "platform/audio/AudioLibrary.h"
#include "platform/audio/Encoder.h"
#include "tests/platform/AudioTestSupport.h"
#include "tests/support/MountRights.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempFolder.h"

using namespace audiotest;
using namespace std::chrono_literals;

namespace {

constexpr double ToneHz = 440;
constexpr double ToneSeconds = 2.0;

// What ffprobe says of the first audio stream and of the container.
std::map<std::string, std::string> Probe(const std::filesystem::path& file)
{
    ProcessResult probe = RunProcess({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
        "stream=codec_name,sample_rate,channels,bit_rate:format=duration,bit_rate", "-of",
        "default=noprint_wrappers=1", file.string()});
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    while (start < probe.output.size()) {
        std::size_t end = probe.output.find('\n', start);
        std::string line = probe.output.substr(start, end - start);
        std::size_t equals = line.find('=');
        if (equals != std::string::npos)
            fields[line.substr(0, equals)] = line.substr(equals + 1);
        start = end == std::string::npos ? probe.output.size() : end + 1;
    }
    return fields;
}

double Number(const std::map<std::string, std::string>& fields, const std::string& key)
{
    auto it = fields.find(key);
    return it == fields.end() || it->second == "N/A" ? -1 : std::stod(it->second);
}

// The rate of the coded audio alone: Vorbis's few kilobytes of headers and the container's pages
// are not what the rate asked for governs.
double PayloadKbps(const std::filesystem::path& file)
{
    ProcessResult packets = RunProcess({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
        "packet=size,duration_time", "-of", "csv=p=0", file.string()});
    double bytes = 0;
    double seconds = 0;
    std::istringstream lines(packets.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::size_t comma = line.find(',');
        if (comma == std::string::npos)
            continue;
        seconds += std::stod(line.substr(0, comma));
        bytes += std::stod(line.substr(comma + 1));
    }
    return seconds > 0 ? bytes * 8 / seconds / 1000 : -1;
}

std::uint32_t Little(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

struct Format {
    const char* extension;
    const char* codec;
    std::uint32_t (*start)(std::uint32_t channel, std::uint32_t flags, const char* path);
    double kbps;       // asked for; 0: not checked
    double probeSlack; // seconds ffprobe may add: MP3 counts whole frames and the encoder delay
};

const Format EncoderFormats[] = {
    {".wav", "pcm_s16le", [](std::uint32_t c, std::uint32_t f, const char* p) {
         return BASS_Encode_StartPCMFile(c, f | BASS_ENCODE_FP_16BIT, p); }, 0, 0},
    {".mp3", "mp3", [](std::uint32_t c, std::uint32_t f, const char* p) {
         return BASS_Encode_MP3_StartFile(c, "--preset cbr 192", f, p); }, 192, 2 * 1152 / 44100.0},
    {".ogg", "vorbis", [](std::uint32_t c, std::uint32_t f, const char* p) {
         return BASS_Encode_OGG_StartFile(c, "--bitrate 128", f, p); }, 128, 0},
    {".flac", "flac", [](std::uint32_t c, std::uint32_t f, const char* p) {
         return BASS_Encode_FLAC_StartFile(c, nullptr, f | BASS_ENCODE_FP_16BIT, p); }, 0, 0},
};

// The tone recorded through the decode channel that plays it.
class EncoderTest : public ::testing::TestWithParam<Format> {
protected:
    void SetUp() override
    {
        MakeTone(folder / "tone.wav", ToneHz, ToneSeconds);
        source = OpenFile(folder / "tone.wav", FileFlags);
        ASSERT_NE(source, 0u);
        output = folder / (std::string("out") + GetParam().extension);
    }

    // The recording as the library decodes it.
    std::vector<float> ReadBack()
    {
        std::uint32_t back = OpenFile(output);
        EXPECT_NE(back, 0u) << output;
        std::vector<float> samples = back ? DecodeAll(back) : std::vector<float>{};
        BASS_StreamFree(back);
        return samples;
    }

    TempFolder folder;
    QuietDevice device;
    std::uint32_t source = 0;
    std::filesystem::path output;
};

TEST_P(EncoderTest, RecordsTheToneAtItsFrequencyLengthAndFormat)
{
    std::uint32_t encoder = GetParam().start(source, 0, output.c_str());
    ASSERT_NE(encoder, 0u) << BASS_ErrorGetCode();
    EXPECT_EQ(BASS_Encode_IsActive(encoder), BASS_ACTIVE_PLAYING);
    EXPECT_EQ(DecodeAll(source).size(), static_cast<std::size_t>(ToneSeconds * 44100 * 2));
    ASSERT_TRUE(BASS_Encode_Stop(encoder));
    EXPECT_EQ(BASS_Encode_IsActive(encoder), BASS_ACTIVE_STOPPED);
    EXPECT_FALSE(BASS_Encode_Stop(encoder));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);

    auto probe = Probe(output);
    EXPECT_EQ(probe["codec_name"], GetParam().codec);
    EXPECT_EQ(probe["sample_rate"], "44100");
    EXPECT_EQ(probe["channels"], "2");
    EXPECT_NEAR(Number(probe, "duration"), ToneSeconds + GetParam().probeSlack / 2, 0.03 + GetParam().probeSlack / 2);

    std::vector<float> back = ReadBack();
    EXPECT_NEAR(back.size() / 2 / 44100.0, ToneSeconds, 0.03);
    std::vector<float> left = ChannelOf(back, 2, 0);
    EXPECT_NEAR(ZeroCrossingFrequency(left, 44100), ToneHz, 1);
    EXPECT_NEAR(Rms(left), 0.5 / std::sqrt(2.0), 0.02);
}

// Noise, which no encoder can squeeze below the rate it was given.
class EncoderBitRateTest : public EncoderTest {};

TEST_P(EncoderBitRateTest, KeepsTheBitRateAskedFor)
{
    RunOrFail({"sox", "-n", "-r", "44100", "-c", "2", (folder / "noise.wav").string(), "synth", "8", "whitenoise",
        "vol", "0.3"});
    std::uint32_t noise = OpenFile(folder / "noise.wav", FileFlags);
    std::uint32_t encoder = GetParam().start(noise, 0, output.c_str());
    ASSERT_NE(encoder, 0u) << BASS_ErrorGetCode();
    DecodeAll(noise);
    ASSERT_TRUE(BASS_Encode_Stop(encoder));
    EXPECT_NEAR(PayloadKbps(output), GetParam().kbps, GetParam().kbps * 0.05);
}

// Freeing the channel finishes the file of an auto-free encoder and frees the encoder.
TEST_P(EncoderTest, AnAutoFreeEncoderEndsWithItsChannelAndLeavesAPlayableFile)
{
    std::uint32_t encoder = GetParam().start(source, BASS_ENCODE_AUTOFREE, output.c_str());
    ASSERT_NE(encoder, 0u) << BASS_ErrorGetCode();
    DecodeFrames(source, 44100);
    ASSERT_TRUE(BASS_StreamFree(source));
    EXPECT_EQ(BASS_Encode_IsActive(encoder), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    EXPECT_NEAR(ReadBack().size() / 2 / 44100.0, 1.0, 0.03);
}

std::string FormatName(const ::testing::TestParamInfo<Format>& info)
{
    return info.param.extension + 1;
}

// A small disk (tmpfs) mounted in a mount namespace of the test process's own, which ends with it
// (ctest runs every test in a process of its own); unmounted again before its folder goes.
class SmallDisk {
public:
    explicit SmallDisk(const std::filesystem::path& folder) : folder_(folder)
    {
        std::filesystem::create_directories(folder_);
        mounted_ = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            mount("small", folder_.c_str(), "tmpfs", 0, "size=16k") == 0;
    }
    ~SmallDisk()
    {
        if (mounted_)
            umount(folder_.c_str());
    }
    bool Mounted() const { return mounted_; }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
};

// How an encoder ended, and why, as its notification tells it on the writer's thread.
struct EncoderEnd {
    std::atomic<std::uint32_t> status{0};
    std::atomic<int> error{0};

    static void Notify(std::uint32_t, std::uint32_t status, void* user)
    {
        auto* end = static_cast<EncoderEnd*>(user);
        end->error = BASS_ErrorGetCode();
        end->status = status;
    }
};

// The disk fills while the tone is recorded: the encoder says so, and the file plays as far as
// it got, with sizes that claim no more than it holds. Started again on the full disk, the
// encoder fails at once (or, for MP3, which writes nothing before its first frame, at its first
// write) with the same reason, and leaves no file that holds no audio.
TEST_P(EncoderTest, AFullDiskEndsTheFileWhereItGotAndSaysWhy)
{
    SKIP_WITHOUT_MOUNTS();
    SmallDisk disk(folder / "small");
    ASSERT_TRUE(disk.Mounted()) << std::strerror(errno);
    output = folder / "small" / (std::string("out") + GetParam().extension);
    // Noise, which every format codes in more than the disk holds (Vorbis codes the tone in few
    // bytes).
    RunOrFail({"sox", "-n", "-r", "44100", "-c", "2", (folder / "noise.wav").string(), "synth", "2", "whitenoise",
        "vol", "0.3"});
    const std::uint32_t noise = OpenFile(folder / "noise.wav", FileFlags);
    EncoderEnd end;
    std::uint32_t encoder = GetParam().start(noise, 0, output.c_str());
    ASSERT_NE(encoder, 0u) << BASS_ErrorGetCode();
    ASSERT_TRUE(BASS_Encode_SetNotify(encoder, EncoderEnd::Notify, &end));
    DecodeAll(noise);
    ASSERT_TRUE(BASS_Encode_Stop(encoder));
    EXPECT_EQ(end.status, BASS_ENCODE_NOTIFY_ENCODER);
    EXPECT_EQ(end.error, BASS_ERROR_DISKFULL);
    const std::string bytes = ReadFileBytes(output);
    const std::vector<float> back = ReadBack();
    EXPECT_GT(back.size(), 0u);
    if (GetParam().extension == std::string(".wav")) {
        EXPECT_EQ(Little(bytes, 4), bytes.size() - 8);
        EXPECT_EQ(Little(bytes, 40), bytes.size() - 44);
    }
    if (GetParam().extension == std::string(".flac")) {
        std::uint64_t count = static_cast<unsigned char>(bytes[21]) & 0x0F;
        for (std::size_t i = 22; i < 26; ++i)
            count = count << 8 | static_cast<unsigned char>(bytes[i]);
        EXPECT_GT(count, 0u);
        EXPECT_EQ(count, back.size() / 2) << "the stream info's length is that of the frames the file holds";
    }

    const auto again = folder / "small" / (std::string("again") + GetParam().extension);
    EncoderEnd secondEnd;
    encoder = GetParam().start(source, 0, again.c_str());
    if (encoder == 0) {
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DISKFULL);
    } else {
        ASSERT_TRUE(BASS_Encode_SetNotify(encoder, EncoderEnd::Notify, &secondEnd));
        DecodeAll(source);
        ASSERT_TRUE(BASS_Encode_Stop(encoder));
        EXPECT_EQ(secondEnd.error, BASS_ERROR_DISKFULL);
    }
    // The frame cut off the first file's end may leave room for a few of the next one's.
    if (std::filesystem::exists(again)) {
        output = again;
        EXPECT_GT(ReadBack().size(), 0u) << "a file without audio was left";
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, EncoderTest, ::testing::ValuesIn(EncoderFormats), FormatName);
// The formats that take a bit rate: MP3 and Ogg.
INSTANTIATE_TEST_SUITE_P(Formats, EncoderBitRateTest, ::testing::Values(EncoderFormats[1], EncoderFormats[2]), FormatName);

TEST(Encoder, TheWavHeaderCarriesTheSizesOfWhatWasWritten)
{
    TempFolder folder;
    QuietDevice device;
    MakeTone(folder / "tone.wav", ToneHz, 1.5, 22050);
    std::uint32_t source = OpenFile(folder / "tone.wav", BASS_UNICODE | BASS_STREAM_DECODE); // 16-bit samples
    auto output = folder / "out.wav";
    std::uint32_t encoder = BASS_Encode_StartPCMFile(source, BASS_ENCODE_FP_16BIT, output.c_str());
    ASSERT_NE(encoder, 0u);
    DecodeAll(source);
    ASSERT_TRUE(BASS_Encode_Stop(encoder));
    std::string bytes = ReadFileBytes(output);
    ASSERT_EQ(bytes.size(), 44u + 1.5 * 22050 * 4);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(Little(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(Little(bytes, 24), 22050u);
    EXPECT_EQ(Little(bytes, 40), bytes.size() - 44);
}

TEST(Encoder, AnExistingFileIsNeverOverwrittenAndAMissingFolderFails)
{
    TempFolder folder;
    QuietDevice device;
    MakeTone(folder / "tone.wav", ToneHz, 0.5);
    std::uint32_t source = OpenFile(folder / "tone.wav", FileFlags);
    WriteFileBytes(folder / "taken.wav", "keep");
    EXPECT_EQ(BASS_Encode_StartPCMFile(source, 0, (folder / "taken.wav").c_str()), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
    EXPECT_EQ(ReadFileBytes(folder / "taken.wav"), "keep");
    EXPECT_EQ(BASS_Encode_StartPCMFile(source, 0, (folder / "none" / "x.wav").c_str()), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
    EXPECT_EQ(BASS_Encode_StartPCMFile(source + 1000, 0, (folder / "y.wav").c_str()), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

// Options an encoder does not know are refused before a file is made.
TEST(Encoder, UnknownOptionsAreRefusedAndLeaveNoFile)
{
    TempFolder folder;
    QuietDevice device;
    MakeTone(folder / "tone.wav", ToneHz, 0.5);
    std::uint32_t source = OpenFile(folder / "tone.wav", FileFlags);
    auto output = (folder / "out").string();
    const std::uint32_t refused[] = {
        BASS_Encode_MP3_StartFile(source, "--preset fast", 0, output.c_str()),
        BASS_Encode_MP3_StartFile(source, "--preset cbr 19x", 0, output.c_str()),
        BASS_Encode_OGG_StartFile(source, "--bitrate", 0, output.c_str()),
        BASS_Encode_OGG_StartFile(source, "--bitrate 100000", 0, output.c_str()),
        BASS_Encode_FLAC_StartFile(source, "--best", 0, output.c_str()),
    };
    for (std::uint32_t encoder : refused)
        EXPECT_EQ(encoder, 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
    EXPECT_FALSE(std::filesystem::exists(output));
    std::uint32_t wide = BASS_Encode_MP3_StartFile(source, L"--preset cbr 128", BASS_UNICODE,
        (folder.Path() / L"wide.mp3").wstring().c_str());
    EXPECT_NE(wide, 0u) << BASS_ErrorGetCode();
    EXPECT_TRUE(BASS_Encode_Stop(wide));
}

void HalvingRecordDsp(std::uint32_t, std::uint32_t, void* buffer, std::uint32_t length, void*)
{
    auto* samples = static_cast<float*>(buffer);
    for (std::uint32_t i = 0; i < length / 4; ++i)
        samples[i] *= 0.5f;
}

void SilencingDsp(std::uint32_t, std::uint32_t, void* buffer, std::uint32_t length, void*)
{
    std::memset(buffer, 0, length);
}

// What is recorded holds the effects but not the volume: a stream muted by its volume attribute
// and by a DSP set below the encoders (as the software volume is) is recorded at its level.
TEST(Encoder, APlayingStreamIsRecordedAfterItsEffectsAndBeforeItsVolume)
{
    TempFolder folder;
    QuietDevice device;
    MakeTone(folder / "tone.wav", ToneHz, 1.0);
    std::uint32_t stream = OpenFile(folder / "tone.wav", BASS_UNICODE | BASS_SAMPLE_FLOAT);
    ASSERT_TRUE(BASS_ChannelSetAttribute(stream, BASS_ATTRIB_VOL, 0.0f));
    ASSERT_NE(BASS_ChannelSetDSP(stream, HalvingRecordDsp, nullptr, 0), 0u);
    ASSERT_NE(BASS_ChannelSetDSP(stream, SilencingDsp, nullptr, -2000000000), 0u);
    auto output = folder / "out.wav";
    std::uint32_t encoder = BASS_Encode_StartPCMFile(stream, BASS_ENCODE_FP_16BIT, output.c_str());
    ASSERT_NE(encoder, 0u);
    ASSERT_TRUE(BASS_ChannelPlay(stream, false));
    for (int i = 0; i < 500 && BASS_ChannelIsActive(stream) == BASS_ACTIVE_PLAYING; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(BASS_Encode_Stop(encoder));
    std::uint32_t back = OpenFile(output);
    std::vector<float> left = ChannelOf(DecodeAll(back), 2, 0);
    EXPECT_NEAR(left.size() / 44100.0, 1.0, 0.01);
    EXPECT_NEAR(Rms(left), 0.25 / std::sqrt(2.0), 0.01);
}

// A writer held up the way a stalled disk holds it.
struct StalledWriter {
    std::mutex lock;
    std::condition_variable released;
    bool open = false;
    std::atomic<std::uint32_t> status{0};

    StalledWriter()
    {
        audio::SetEncoderWriteHook([this] {
            std::unique_lock guard(lock);
            released.wait(guard, [this] { return open; });
        });
    }
    ~StalledWriter() { audio::SetEncoderWriteHook({}); }

    void Release()
    {
        std::lock_guard guard(lock);
        open = true;
        released.notify_all();
    }

    static void Notify(std::uint32_t, std::uint32_t status, void* user)
    {
        static_cast<StalledWriter*>(user)->status = status;
    }
};

// The channel keeps going; the encoder drops out, reports the loss and keeps what it had.
TEST(Encoder, AStalledWriterNeverHoldsTheChannelAndTheLossIsReported)
{
    TempFolder folder;
    QuietDevice device;
    MakeTone(folder / "long.wav", ToneHz, 12.0);
    std::uint32_t source = OpenFile(folder / "long.wav", FileFlags);
    auto output = folder / "out.wav";
    StalledWriter writer;
    std::uint32_t encoder = BASS_Encode_StartPCMFile(source, BASS_ENCODE_FP_16BIT, output.c_str());
    ASSERT_NE(encoder, 0u);
    ASSERT_TRUE(BASS_Encode_SetNotify(encoder, StalledWriter::Notify, &writer));
    // Were the tap to wait for the writer, this would never return.
    EXPECT_EQ(DecodeAll(source).size(), 12u * 44100 * 2);
    EXPECT_EQ(BASS_Encode_IsActive(encoder), BASS_ACTIVE_STOPPED);
    writer.Release();
    ASSERT_TRUE(BASS_Encode_Stop(encoder));
    EXPECT_EQ(writer.status, BASS_ENCODE_NOTIFY_QUEUE_FULL);
    double seconds = Number(Probe(output), "duration");
    EXPECT_GE(seconds, 3.0);
    EXPECT_LT(seconds, 5.0);
}

} // namespace
