// Handing a downloaded update on: the package to the desktop's installer, the archive to the
// script that puts it over a copy of the program folder once the program has ended and starts
// the new program, which writes a marker to show it ran.
#include "online/UpdateInstaller.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

void WriteExecutable(const fs::path& file, const std::string& text)
{
    WriteFileBytes(file, text);
    fs::permissions(file, fs::perms::owner_all);
}

// A stand-in for the program: it writes its version and working folder to the marker.
std::string FakeProgram(const std::string& version, const fs::path& marker)
{
    return "#!/bin/sh\necho \"" + version + " $PWD\" > '" + marker.string() + "'\n";
}

// A process standing for the running program, ended by the test.
pid_t StartSleeper(const char* seconds)
{
    const char* argv[] = {"sleep", seconds, nullptr};
    pid_t pid = -1;
    posix_spawnp(&pid, "sleep", nullptr, nullptr, const_cast<char**>(argv), environ);
    return pid;
}

// The program folder (a name the shell would split and expand if it ever read it as text), with
// the old program, a file the update leaves alone and one it replaces; and the download folder.
class ArchiveUpdate : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(program / "docs");
        WriteExecutable(program / "larkspindle", FakeProgram("old", marker));
        WriteFileBytes(program / "keep.txt", "mine");
        WriteFileBytes(program / "docs" / "readme.txt", "old readme");
        fs::create_directories(downloads);
        fs::permissions(downloads, fs::perms::owner_all);
    }

    // The archive as a release holds it, made by tar from a staging folder.
    void MakeArchive()
    {
        const fs::path staging = root / "staging";
        fs::create_directories(staging / "docs");
        WriteExecutable(staging / "larkspindle", FakeProgram("new", marker));
        WriteFileBytes(staging / "docs" / "readme.txt", "new readme");
        RunOrFail({"tar", "-czf", archive.string(), "-C", staging.string(), "."});
    }

    TempFolder root;
    fs::path program = root / "my player $HOME 'x' * ; `id`";
    fs::path downloads = root / "download";
    fs::path archive = downloads / "Larkspindle-update-1a2b.tar.gz";
    fs::path marker = root / "started.txt";
};

} // namespace

TEST_F(ArchiveUpdate, WaitsForTheProgramThenUnpacksOverItsFolderAndStartsItAgain)
{
    MakeArchive();
    const pid_t running = StartSleeper("2");
    ASSERT_EQ(LaunchArchiveUpdate(archive.string(), program.string(), "larkspindle", running), UpdateLaunch::Started);
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(fs::exists(marker)) << "started while the old program still ran";
    EXPECT_EQ(ReadFileBytes(program / "docs" / "readme.txt"), "old readme");
    waitpid(running, nullptr, 0);

    ASSERT_TRUE(WaitUntil([&] { return fs::exists(marker) && ReadFileBytes(marker).find('\n') != std::string::npos; }));
    EXPECT_EQ(ReadFileBytes(marker), "new " + program.string() + "\n");
    EXPECT_EQ(ReadFileBytes(program / "docs" / "readme.txt"), "new readme");
    EXPECT_EQ(ReadFileBytes(program / "keep.txt"), "mine");
    EXPECT_TRUE(WaitUntil([&] { return !fs::exists(downloads); })) << "the archive, script and unpack folder stay";
}

TEST_F(ArchiveUpdate, ADamagedArchiveChangesNothingAndTheOldProgramStartsAgain)
{
    WriteFileBytes(archive, "not a gzip stream");
    const pid_t running = StartSleeper("0");
    waitpid(running, nullptr, 0);
    ASSERT_EQ(LaunchArchiveUpdate(archive.string(), program.string(), "larkspindle", running), UpdateLaunch::Started);
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(marker) && ReadFileBytes(marker).find('\n') != std::string::npos; }));
    EXPECT_EQ(ReadFileBytes(marker), "old " + program.string() + "\n");
    EXPECT_EQ(ReadFileBytes(program / "docs" / "readme.txt"), "old readme");
}

TEST_F(ArchiveUpdate, AMissingArchiveStartsNothing)
{
    EXPECT_EQ(LaunchArchiveUpdate(archive.string(), program.string(), "larkspindle", getpid()), UpdateLaunch::FileMissing);
    EXPECT_FALSE(fs::exists(downloads / "update.sh"));
}

TEST(PackageInstall, HandsTheFileToTheDesktopsInstallerAndSaysWhenNoneTakesIt)
{
    TempFolder root;
    const fs::path package = root / "Larkspindle-Setup-1a2b.deb";
    WriteFileBytes(package, "package");
    const fs::path opened = root / "opened.txt";
    fs::create_directories(root / "bin");
    const std::string path = (root / "bin").string() + ":" + std::getenv("PATH");
    ScopedEnvironment searchPath("PATH", path.c_str());

    WriteExecutable(root / "bin" / "xdg-open", "#!/bin/sh\nprintf '%s' \"$*\" > '" + opened.string() + "'\n");
    EXPECT_EQ(LaunchPackageInstaller(package.string()), UpdateLaunch::Started);
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(opened); }));
    EXPECT_EQ(ReadFileBytes(opened), package.string());

    WriteExecutable(root / "bin" / "xdg-open", "#!/bin/sh\nexit 3\n");
    EXPECT_EQ(LaunchPackageInstaller(package.string()), UpdateLaunch::LaunchFailed);
    EXPECT_EQ(LaunchPackageInstaller((root / "gone.deb").string()), UpdateLaunch::FileMissing);
}
