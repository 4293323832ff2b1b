#include "tests/core/SettingsTestSupport.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/RunProcess.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

namespace {

// A copy of the built program alone in a folder of its own, run in a private session with no
// language in the environment and a search path of its own that holds nothing (so a yt-dlp the
// machine has is not found).
class ProgramCopy {
public:
    ProgramCopy()
    {
        std::filesystem::create_directories(program_);
        std::filesystem::copy_file(LARKSPINDLE_BINARY_DIR "/larkspindle", Executable());
    }

    std::filesystem::path Folder() const { return program_; }
    std::filesystem::path Executable() const { return program_ / "larkspindle"; }
    std::filesystem::path ConfigHome() const { return root_ / "config"; }

    std::unique_ptr<ProgramProcess> Start(const std::vector<std::string>& environment = {}) const
    {
        std::vector<std::string> session = PrivateSession(root_.Path());
        session.insert(session.end(), environment.begin(), environment.end());
        return std::make_unique<ProgramProcess>(
            std::vector<std::string> { "/usr/bin/env", "-u", "LANGUAGE", "-u", "LC_ALL", "-u", "LC_MESSAGES", "LANG=C",
                                       "PATH=" + (root_ / "bin").string(), Executable().string() },
            root_ / "output.txt", session);
    }

    // The program runs until its window is closed.
    ProcessResult Run() const
    {
        const std::unique_ptr<ProgramProcess> program = Start();
        const std::optional<int> exitCode = program->CloseWindowAndWait(std::chrono::seconds(60));
        return { exitCode.value_or(-1), program->Output() };
    }

private:
    TempFolder root_;
    std::filesystem::path program_ = root_ / "program";
};

unsigned FileModeOf(const std::filesystem::path& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

void MakeExecutable(const std::filesystem::path& file)
{
    std::filesystem::create_directories(file.parent_path());
    WriteFileBytes(file, "#!/bin/sh\n");
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
}

} // namespace

TEST(ProgramStart, ACopyInAnEmptyFolderCreatesTheSettingsFileBesideItself)
{
    ProgramCopy copy;
    const ProcessResult result = copy.Run();
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::filesystem::path file = copy.Folder() / "Larkspindle.ini";
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(FileModeOf(file), 0600u);

    // The window's shut-down saves the (empty) playlist state before the settings.
    std::vector<IniLine> lines = ParseIniText(ReadFileBytes(file));
    const std::vector<std::string> state = { "State/LastFile=", "State/LastPosition=0", "State/TrackCount=0",
                                             "State/CurrentTrack=0" };
    ASSERT_GE(lines.size(), state.size());
    for (size_t i = 0; i < state.size(); ++i)
        EXPECT_EQ(lines[i].section + "/" + lines[i].key + "=" + lines[i].value, state[i]);
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(state.size()));
    ExpectFreshFile(lines);
}

TEST(ProgramStart, AnInstalledCopyKeepsItsSettingsInThePerUserFolder)
{
    ProgramCopy copy;
    WriteFileBytes(copy.Folder() / "installed.txt", "");
    const std::string beside = "[Playback]\nVolume=30\n";
    WriteFileBytes(copy.Folder() / "Larkspindle.ini", beside);
    const ProcessResult result = copy.Run();
    ASSERT_EQ(result.exitCode, 0) << result.output;

    const std::filesystem::path folder = copy.ConfigHome() / "Larkspindle";
    EXPECT_EQ(FileModeOf(folder), 0700u);
    EXPECT_EQ(FileModeOf(folder / "Larkspindle.ini"), 0600u);
    const std::vector<IniLine> lines = ParseIniText(ReadFileBytes(folder / "Larkspindle.ini"));
    EXPECT_EQ(FindIniValue(lines, "Playback", "Volume"), "100") << "the file beside the program is ignored";
    EXPECT_EQ(ReadFileBytes(copy.Folder() / "Larkspindle.ini"), beside);
}

TEST(ProgramStart, YtdlpBesideTheProgramIsFoundLibFirst)
{
    ProgramCopy copy;
    MakeExecutable(copy.Folder() / "yt-dlp");
    const ProcessResult result = copy.Run();
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::filesystem::path file = copy.Folder() / "Larkspindle.ini";
    EXPECT_EQ(FindIniValue(ParseIniText(ReadFileBytes(file)), "YouTube", "YtdlpPath"),
              (copy.Folder() / "yt-dlp").string());

    MakeExecutable(copy.Folder() / "lib" / "yt-dlp");
    const ProcessResult second = copy.Run();
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_EQ(FindIniValue(ParseIniText(ReadFileBytes(file)), "YouTube", "YtdlpPath"),
              (copy.Folder() / "lib" / "yt-dlp").string());
}

// The start ends before the window while the audio's start ahead may still run on its thread: that
// thread is waited for, not left running into the exit (which aborts the program).
TEST(ProgramStart, WithoutADisplayItSaysSoAndEndsWithItsOwnCode)
{
    ProgramCopy copy;
    const std::unique_ptr<ProgramProcess> program = copy.Start({ "DISPLAY=:4097" });
    const std::optional<int> exitCode = program->WaitForExit(std::chrono::seconds(60));
    EXPECT_EQ(exitCode, 1) << program->Output();
    EXPECT_NE(program->Output().find("larkspindle: cannot open the display"), std::string::npos)
        << program->Output();
}

// Nothing of the window draws with GL, so its libraries (and the driver they bring) stay unloaded.