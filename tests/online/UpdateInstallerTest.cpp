// Handing a downloaded update on: the package to the desktop's installer, the archive to the
// script that puts it into a copy of the program folder once the program has ended and starts
// the program again, which writes a marker to show which one ran and what it was told.
#include "online/UpdateInstaller.h"
#include "tests/support/MountRights.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// A stand-in for the program: it writes its version, why the update failed ("-" for no failure)
// and its working folder to the marker. Padding after the script's end makes it as large as asked.
std::string FakeProgram(const std::string& version, const fs::path& marker, std::size_t size = 0)
{
    std::string script = "#!/bin/sh\necho \"" + version + " ${LARKSPINDLE_UPDATE_FAILED:--} $PWD\" > '" + marker.string()
        + "'\nexit 0\n";
    while (script.size() < size)
        script += "# padding padding padding padding padding padding padding padding padding padding\n";
    return script;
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

    // The archive as a release holds it, made by tar from a staging folder; extra adds to it.
    void MakeArchive(std::size_t executableSize = 0, void (*extra)(const fs::path& staging) = nullptr)
    {
        const fs::path staging = root / "staging";
        fs::create_directories(staging / "docs");
        WriteExecutable(staging / "larkspindle", FakeProgram("new", marker, executableSize));
        WriteFileBytes(staging / "docs" / "readme.txt", "new readme");
        if (extra != nullptr)
            extra(staging);
        RunOrFail({"tar", "-czf", archive.string(), "-C", staging.string(), "."});
    }

    bool Started() const { return fs::exists(marker) && ReadFileBytes(marker).find('\n') != std::string::npos; }

    // The names in the program folder and below it, sorted.
    std::vector<std::string> ProgramFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(program))
            names.push_back(fs::relative(entry.path(), program).string());
        std::sort(names.begin(), names.end());
        return names;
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

    ASSERT_TRUE(WaitUntil([&] { return Started(); }));
    EXPECT_EQ(ReadFileBytes(marker), "new - " + program.string() + "\n");
    EXPECT_EQ(ReadFileBytes(program / "docs" / "readme.txt"), "new readme");
    EXPECT_EQ(ReadFileBytes(program / "keep.txt"), "mine");
    EXPECT_EQ(ProgramFiles(), (std::vector<std::string>{"docs", "docs/readme.txt", "keep.txt", "larkspindle"}))
        << "files of the update's own were left in the program folder";
    EXPECT_TRUE(WaitUntil([&] { return !fs::exists(downloads); })) << "the archive, script and unpack folder stay";
}

TEST_F(ArchiveUpdate, ADamagedArchiveChangesNothingAndTheOldProgramStartsAgain)
{
    WriteFileBytes(archive, "not a gzip stream");
    const pid_t running = StartSleeper("0");
    waitpid(running, nullptr, 0);
    ASSERT_EQ(LaunchArchiveUpdate(archive.string(), program.string(), "larkspindle", running), UpdateLaunch::Started);
    ASSERT_TRUE(WaitUntil([&] { return Started(); }));
    EXPECT_EQ(ReadFileBytes(marker), "old damaged " + program.string() + "\n");
    EXPECT_EQ(ReadFileBytes(program / "docs" / "readme.txt"), "old readme");
}

// Entries that could lead later ones out of the folder, or that are no files at all: the whole
// archive is refused, nothing of it lands anywhere, and the old program starts.
struct UnsafeEntry {
    const char* what;
    void (*add)(const fs::path& staging);
};

const UnsafeEntry UnsafeEntries[] = {
    {"a link leading out", [](const fs::path& staging) { fs::create_symlink("/tmp", staging / "docs" / "out"); }},
    {"a link to a file", [](const fs::path& staging) { fs::create_symlink("readme.txt", staging / "docs" / "again.txt"); }},
    {"a named pipe", [](const fs::path& staging) { mkfifo((staging / "pipe").c_str(), 0600); }},
    {"a hard link", [](const fs::path& staging) { fs::create_hard_link(staging / "docs" / "readme.txt", staging / "twin.txt"); }},
};

TEST_F(ArchiveUpdate, ArchivesWithLinksOrSpecialFilesAreRefusedWhole)
{
    for (const UnsafeEntry& entry : UnsafeEntries) {
        fs::remove_all(root / "staging");
        fs::remove(marker);
        fs::create_directories(downloads);
        MakeArchive(0, entry.add);
        ASSERT_EQ(LaunchArchiveUpdate(archive.string(), program.string(), "larkspindle", 0x7ffffffe), UpdateLaunch::Started);
        ASSERT_TRUE(WaitUntil([&] { return Started(); })) << entry.what;
        EXPECT_EQ(ReadFileBytes(marker), "old unsafe " + program.string() + "\n") << entry.what;
        EXPECT_EQ(ProgramFiles(), (std::vector<std::string>{"docs", "docs/readme.txt", "keep.txt", "larkspindle"}))
            << entry.what;
        EXPECT_EQ(ReadFileBytes(program / "docs" / "readme.txt"), "old readme") << entry.what;
        ASSERT_TRUE(WaitUntil([&] { return !fs::exists(downloads); })) << "the script did not end";
    }
}

// A file of the update that cannot take its place (a folder of the user's stands there): the files
// already renamed into place go back out, the old ones come back, and the old program starts.
TEST_F(ArchiveUpdate, AFileThatCannotBeReplacedPutsTheOldFilesBack)
{
    MakeArchive(0, [](const fs::path& staging) {
        WriteFileBytes(staging / "blocked", "new");
        for (int i = 0; i < 20; ++i)
            WriteFileBytes(staging / ("added" + std::to_string(i)), "new");
    });
    fs::create_directories(program / "blocked" / "mine");
    const std::vector<std::string> before = ProgramFiles();
    ASSERT_EQ(LaunchArchiveUpdate(archive.string(), program.string(), "larkspindle", 0x7ffffffe), UpdateLaunch::Started);
    ASSERT_TRUE(WaitUntil([&] { return Started(); }));
    EXPECT_EQ(ReadFileBytes(marker), "old unwritable " + program.string() + "\n");
    EXPECT_EQ(ProgramFiles(), before);
    EXPECT_EQ(ReadFileBytes(program / "docs" / "readme.txt"), "old readme");
    EXPECT_EQ(ReadFileBytes(program / "larkspindle"), FakeProgram("old", marker));
}

// The program folder on a small file system of its own (a tmpfs in a mount namespace of the
// test's) with room for the old program but not for the new one beside it: the script fails
// before it has replaced anything, the old executable stays byte for byte and starts, and it is
// told that the disk is full.
TEST_F(ArchiveUpdate, AFolderTooFullForTheNewFilesKeepsTheOldProgramWhole)
{
    SKIP_WITHOUT_MOUNTS();
    MakeArchive(700 * 1024);
    WriteExecutable(program / "larkspindle", FakeProgram("old", marker, 400 * 1024));
    WriteFileBytes(program / "Larkspindle.db", std::string(400 * 1024, 'd'));
    const std::string oldExecutable = ReadFileBytes(program / "larkspindle");
    const fs::path seed = root / "seed";
    const fs::path after = root / "after";
    fs::rename(program, seed);
    fs::create_directories(program);

    // The child alone enters the namespace: this process may have threads, and the mount must
    // stay out of the test machine's own.
    const pid_t child = fork();
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || mount("tmpfs", program.c_str(), "tmpfs", 0, "size=1m") != 0)
            _exit(2);
        std::error_code failed;
        fs::copy(seed, program, fs::copy_options::recursive, failed);
        if (failed || LaunchArchiveUpdate(archive.string(), program.string(), "larkspindle", 0x7ffffffe) != UpdateLaunch::Started)
            _exit(3);
        for (int tick = 0; tick < 600 && !(fs::exists(marker) && ReadFileBytes(marker).find('\n') != std::string::npos); ++tick)
            std::this_thread::sleep_for(100ms);
        fs::copy(program, after, fs::copy_options::recursive, failed);
        _exit(failed ? 4 : 0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child failed at step " << WEXITSTATUS(status);
    ASSERT_TRUE(Started());
    EXPECT_EQ(ReadFileBytes(marker), "old full " + program.string() + "\n");
    EXPECT_TRUE(ReadFileBytes(after / "larkspindle") == oldExecutable) << "the old executable changed";
    EXPECT_EQ(ReadFileBytes(after / "docs" / "readme.txt"), "old readme");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(after))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Larkspindle.db", "docs", "keep.txt", "larkspindle"}));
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
