// What a screen reader reads of the real program over AT-SPI: the status bar's fields, a name on
// every object that can take the focus, in the main window and in a message box, and the line of a
// long list that keys act on.
#include "WindowTestSupport.h"

#include "core/Database.h"
#include "tests/support/AccessibleTree.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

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

    std::unique_ptr<ProgramProcess> Start(const std::string& item = {})
    {
        // The accessibility tree is read over the test session's bus, so the program joins it.
        std::vector<std::string> environment = PrivateSession(folder_ / "session");
        std::erase_if(environment, [](const std::string& entry) { return entry.starts_with("DBUS_SESSION_BUS_ADDRESS="); });
        std::vector<std::string> arguments{(folder_ / "app" / "larkspindle").string()};
        if (!item.empty())
            arguments.push_back(item);
        return std::make_unique<ProgramProcess>(arguments, folder_ / "output.txt", environment);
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

// The bookmarks the library file holds at the position, or all of them.
int BookmarksIn(const std::filesystem::path& library, const std::string& where = "1")
{
    return std::atoi(RunProcess({"sqlite3", library.string(), "SELECT COUNT(*) FROM bookmarks WHERE " + where}).output.c_str());
}

bool WindowShown(const std::string& title)
{
    return RunProcess({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}).exitCode == 0;
}

// 150,000 bookmarks take the list a while to fill. Down pressed three times as it opens leaves
// caret and selection on the fourth newest, which the screen reader reads, and Delete removes that
// one: the first line, which the list selects as it opens, gave way to the listener's keys.
TEST_F(ReadByScreenReader, KeysPressedWhileALongListFillsActOnTheLineRead)
{
    constexpr int count = 150000;
    const fs::path library = folder_ / "app" / "Larkspindle.db";
    ASSERT_TRUE(DbOpen(library.wstring()));
    DbClose();
    AddBookmarks(library.string(), L"/music/talk.mp3", 10, count - 4);
    AddBookmarks(library.string(), L"/music/talk.mp3", 20, 1);
    AddBookmarks(library.string(), L"/music/talk.mp3", 10, 3);
    auto program = Start();
    AccessibleTreeWhen(program->Pid(), [](const auto& objects) { return !NameOfRole(objects, "status bar").empty(); });
    // No window manager gives a window the keyboard on this display.
    RunOrFail({"xdotool", "search", "--onlyvisible", "--name", "^Larkspindle$", "windowfocus", "--sync"});
    RunOrFail({"xdotool", "key", "ctrl+m"});
    ASSERT_TRUE(WaitUntil([] { return WindowShown("Bookmarks"); }, 60s)) << program->Output();
    RunOrFail({"xdotool", "search", "--onlyvisible", "--name", "^Bookmarks$", "windowfocus", "--sync"});
    RunOrFail({"xdotool", "key", "Down", "Down", "Down"});
    std::string read;
    WaitUntil([&] {
        read = FocusedListRow(program->Pid());
        return read.ends_with("\t" + std::to_string(count) + "\n");
    }, 60s);
    EXPECT_EQ(read, "talk.mp3 @ 0:20\t4\t" + std::to_string(count) + "\n");
    RunOrFail({"xdotool", "key", "Delete"});
    EXPECT_TRUE(WaitUntil([&] { return BookmarksIn(library) == count - 1; })) << BookmarksIn(library);
    EXPECT_EQ(BookmarksIn(library, "position = 20"), 0);
    RunOrFail({"xdotool", "key", "Escape"});
    EXPECT_TRUE(WaitUntil([] { return !WindowShown("Bookmarks"); }));
    EXPECT_EQ(program->CloseWindowAndWait(30s), 0) << program->Output();
}

} // namespace
