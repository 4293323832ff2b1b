// Recordings of the real program when the machine is not kind: a recording folder on a disk that
// fills (a small tmpfs in a mount namespace of the program's own) and a program killed while it
// records. R is pressed on a private display, the answers are heard at a speech service of the
// test's own and message boxes read over AT-SPI, as a screen reader reads them.
#include <gtest/gtest.h>

#include "tests/support/AccessibleTree.h"
#include "tests/support/MountRights.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SpeechCapture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int RecordedRate = 44100;
// The 16-bit stereo frames of one block the writer takes at a time: what a WAV file may hold
// beyond its header's size while that block is being written.
constexpr std::uintmax_t BlockBytes = 4096 * 4;

std::uint32_t LittleEndian(const std::string& bytes, size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

// The sample count of a FLAC file's stream info: 36 bits from the low half of byte 21.
std::uint64_t FlacSampleCount(const std::string& bytes)
{
    if (bytes.size() < 26 || bytes.compare(0, 4, "fLaC") != 0)
        return 0;
    std::uint64_t count = static_cast<unsigned char>(bytes[21]) & 0x0F;
    for (size_t i = 22; i < 26; ++i)
        count = count << 8 | static_cast<unsigned char>(bytes[i]);
    return count;
}

// The frames FFmpeg decodes from the file, whatever its header says.
std::uintmax_t DecodedFrames(const fs::path& file, const fs::path& raw)
{
    RunOrFail({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", file.string(), "-ac", "1", "-f", "s16le", raw.string()});
    return fs::file_size(raw) / 2;
}

class RecordingInTheProgram : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(display_.StartError(), "");
        ASSERT_EQ(speech_.StartError(), "");
        speech_.Release();
        fs::create_directories(folder_ / "app");
        fs::create_directories(Recordings());
        fs::copy_file(LARKSPINDLE_BINARY_DIR "/larkspindle", folder_ / "app" / "larkspindle");
        RunOrFail({"sox", "-n", "-r", std::to_string(RecordedRate), "-c", "2", Tone(), "synth", "120", "sine", "440", "vol", "0.5"});
    }

    fs::path Recordings() const { return folder_ / "rec"; }
    std::string Tone() const { return (folder_ / "tone.wav").string(); }

    // Started with the tone, which plays once the window's title names it; wrapper (a command
    // that ends by running the rest of its arguments) may go first.
    std::unique_ptr<ProgramProcess> Start(int format, const std::vector<std::string>& wrapper = {})
    {
        WriteFileBytes(folder_ / "app" / "Larkspindle.ini", "[Playback]\nCheckForUpdates=0\n[Recording]\nPath=" +
            Recordings().string() + "\nFormat=" + std::to_string(format) + "\n");
        // Speech goes to the test's service, and the accessibility tree is read over the
        // session's bus.
        std::vector<std::string> environment = HeardSession(folder_ / "session", display_.Variable());
        std::vector<std::string> arguments = wrapper;
        arguments.insert(arguments.end(), {(folder_ / "app" / "larkspindle").string(), Tone()});
        auto program = std::make_unique<ProgramProcess>(arguments, folder_ / "output.txt", environment);
        display_.FocusProgramWindow(*program);
        const ScopedEnvironment display("DISPLAY", display_.Variable().substr(8).c_str());
        EXPECT_TRUE(WaitUntil([&] { return ProgramWindowTitle(program->Pid()).starts_with("Larkspindle - "); }))
            << program->Output();
        return program;
    }

    void PressRecord() const { display_.Xdotool({"key", "--clearmodifiers", "r"}); }

    bool Heard(const std::string& text) const
    {
        return WaitUntil([&] {
            const std::vector<std::string> lines = speech_.Lines();
            return std::find(lines.begin(), lines.end(), "say " + text) != lines.end();
        });
    }

    // The recordings as the program sees them, through its own mount namespace.
    static std::vector<fs::path> FilesIn(const fs::path& folder)
    {
        std::vector<fs::path> files;
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
            files.push_back(entry.path());
        return files;
    }

    PrivateDisplay display_;
    SpeechCapture speech_;
    TempFolder folder_;
};

TEST_F(RecordingInTheProgram, AFullDiskStopsTheRecordingSaysWhyAndLeavesNoEmptyFile)
{
    SKIP_WITHOUT_MOUNTS();
    // The program's own mount namespace, with a disk of 256 KiB at the recording folder: about
    // a second and a half of the tone.
    auto program = Start(0, {"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
                                "mount -t tmpfs -o size=256k recordings \"$0\" && exec \"$@\"", Recordings().string()});
    const fs::path seen = fs::path("/proc") / std::to_string(program->Pid()) / "root" / Recordings().relative_path();

    PressRecord();
    ASSERT_TRUE(Heard("Recording started")) << program->Output();
    EXPECT_TRUE(Heard("Recording stopped: the disk is full")) << program->Output();
    std::vector<fs::path> files = FilesIn(seen);
    ASSERT_EQ(files.size(), 1u);
    const std::string wav = ReadFileBytes(files[0]);
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(LittleEndian(wav, 4), wav.size() - 8) << "RIFF size";
    EXPECT_EQ(LittleEndian(wav, 40), wav.size() - 44) << "data size";

    // Nothing fits any more: the start says why and leaves no file behind.
    PressRecord();
    const auto tree = AccessibleTreeWhen(program->Pid(), [](const std::vector<AccessibleObject>& objects) {
        return HasObject(objects, "label", "Failed to start recording: the disk is full");
    });
    EXPECT_TRUE(HasObject(tree, "label", "Failed to start recording: the disk is full")) << AccessibleTreeText(program->Pid());
    EXPECT_EQ(FilesIn(seen), files);
    // The box is captioned as the main window, which a close as the window manager's would miss.
    kill(program->Pid(), SIGTERM);
    EXPECT_EQ(program->WaitForExit(30s), 0) << program->Output();
}

struct KilledFormat {
    const char* name;
    int format;
    const char* extension;
    std::uintmax_t bytes; // what the file holds after about two seconds of the tone
};

class KilledRecording : public RecordingInTheProgram, public testing::WithParamInterface<KilledFormat> {};

// No end of the file is written after SIGKILL: what its header says of its length was written
// while it recorded, and claims no more than the file holds.
TEST_P(KilledRecording, KeepsItsLength)
{
    auto program = Start(GetParam().format);
    PressRecord();
    ASSERT_TRUE(Heard("Recording started")) << program->Output();
    fs::path file;
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<fs::path> files = FilesIn(Recordings());
        std::error_code error;
        file = files.empty() ? fs::path() : files.front();
        return !file.empty() && fs::file_size(file, error) > GetParam().bytes && !error;
    })) << program->Output();
    kill(program->Pid(), SIGKILL);
    program->WaitForExit(30s);

    ASSERT_EQ(file.extension(), GetParam().extension);
    const std::string bytes = ReadFileBytes(file);
    const std::uintmax_t decoded = DecodedFrames(file, folder_ / "decoded.raw");
    std::uintmax_t claimed = 0;
    if (GetParam().format == 0) {
        const std::uint32_t data = LittleEndian(bytes, 40);
        EXPECT_EQ(LittleEndian(bytes, 4), data + 36) << "RIFF size";
        EXPECT_LE(data, bytes.size() - 44);
        EXPECT_LE(bytes.size() - 44 - data, BlockBytes) << "more than the block being written lies past the data";
        claimed = data / 4;
    } else {
        claimed = FlacSampleCount(bytes);
    }
    EXPECT_GT(claimed, std::uintmax_t{RecordedRate}) << "a length of more than a second";
    EXPECT_GE(decoded, claimed) << "the header claims more than the file holds";
}

INSTANTIATE_TEST_SUITE_P(Formats, KilledRecording,
    testing::Values(KilledFormat{"Wav", 0, ".wav", 2 * RecordedRate * 4}, KilledFormat{"Flac", 3, ".flac", 100000}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
