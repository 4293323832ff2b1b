// What a screen reader reads of the real program over AT-SPI: the status bar's fields, and a name
// on every object that can take the focus, in the main window and in a message box.
#include "tests/support/AccessibleTree.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class ReadByScreenReader : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(folder_ / "app");
        fs::copy_file(LARKSPINDLE_BINARY_DIR "/larkspindle", folder_ / "app" / "larkspindle");
        WriteFileBytes(folder_ / "app" / "Larkspindle.ini", "[Playback]\nCheckForUpdates=0\n");
    }

    std::unique_ptr<ProgramProcess> Start(const std::string& item)
    {
        // The accessibility tree is read over the test session's bus, so the program joins it.
        std::vector<std::string> environment = PrivateSession(folder_ / "session");
        std::erase_if(environment, [](const std::string& entry) { return entry.starts_with("DBUS_SESSION_BUS_ADDRESS="); });
        return std::make_unique<ProgramProcess>(std::vector<std::string>{(folder_ / "app" / "larkspindle").string(), item},
            folder_ / "output.txt", environment);
    }

    TempFolder folder_;
};

// The tone lasts far longer than a loaded machine takes to start the program and read its tree.
TEST_F(ReadByScreenReader, TheStatusBarReadsTimeVolumeAndStateAndFollowsPlayback)
{
    const std::string tone = (folder_ / "tone.wav").string();
    RunOrFail({"sox", "-n", "-r", "8000", "-c", "1", tone, "synth", "300", "sine", "440"});
    auto program = Start(tone);
    auto tree = AccessibleTreeWhen(program->Pid(), [](const auto& objects) {
        return NameOfRole(objects, "status bar").find("Playing") != std::string::npos;
    });
    const std::string first = NameOfRole(tree, "status bar");
    EXPECT_NE(first.find(" / 5:00, Vol: 100%, Playing"), std::string::npos) << first << "\n" << program->Output();
    tree = AccessibleTreeWhen(program->Pid(), [&](const auto& objects) {
        const std::string now = NameOfRole(objects, "status bar");
        return !now.empty() && now != first;
    });
    EXPECT_NE(NameOfRole(tree, "status bar"), first);
    EXPECT_EQ(program->CloseWindowAndWait(30s), 0) << program->Output();
}

TEST_F(ReadByScreenReader, EveryFocusableObjectOfTheWindowAndAMessageBoxHasAName)
{
    const std::string tone = (folder_ / "tone.wav").string();
    RunOrFail({"sox", "-n", "-r", "8000", "-c", "1", tone, "synth", "20", "sine", "440"});
    auto playing = Start(tone);
    auto tree = AccessibleTreeWhen(playing->Pid(), [](const auto& objects) { return !NameOfRole(objects, "status bar").empty(); });
    EXPECT_EQ(NameOfRole(tree, "frame"), "Larkspindle - tone.wav");
    EXPECT_EQ(UnnamedFocusable(tree), "");
    EXPECT_EQ(playing->CloseWindowAndWait(30s), 0) << playing->Output();

    const std::string corrupt = (folder_ / "corrupt.mp3").string();
    WriteFileBytes(corrupt, std::string(4000, '\x5a'));
    auto failing = Start(corrupt);
    tree = AccessibleTreeWhen(failing->Pid(), [](const auto& objects) { return !NameOfRole(objects, "push button").empty(); });
    // Named by its caption, as shown, not by its icon ("Error").
    EXPECT_EQ(NameOfRole(tree, "alert"), "Larkspindle");
    EXPECT_EQ(UnnamedFocusable(tree), "");
}

} // namespace
