// What a screen reader reads of the real program over AT-SPI: the status bar's fields, a name on
// every object that can take the focus, in the main window and in a message box, and the line of
// each long list that keys act on.
#include "WindowTestSupport.h"

#include "core/Database.h"
#include "tests/support/AccessibleTree.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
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

// Rows enough that a list takes a while to fill, so that keys pressed as it opens come before
// its last row.
constexpr int LongListRows = 150000;

// What the program's library file answers to the query, as a number.
int CountIn(const fs::path& library, const std::string& query)
{
    return std::atoi(RunProcess({"sqlite3", library.string(), query}).output.c_str());
}

// The library file's table lost one row, the one the condition picks.
bool LostOnly(const fs::path& library, const std::string& table, const std::string& picked)
{
    return CountIn(library, "SELECT COUNT(*) FROM " + table) == LongListRows - 1
        && CountIn(library, "SELECT COUNT(*) FROM " + table + " WHERE " + picked) == 0;
}

// The rows LongListRows numbered rows make in the library file's table: the values' SQL, where i
// is the row's number from 1.
void InsertNumberedRows(const fs::path& library, const std::string& table, const std::string& columns,
    const std::string& values)
{
    RunOrFail({"sqlite3", library.string(),
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(LongListRows)
            + ") INSERT INTO " + table + " (" + columns + ") SELECT " + values + " FROM n"});
}

// What a case makes before the program starts, and reads of it after the key.
struct ListWorld {
    fs::path folder;
    fs::path library;
    std::string server; // "http://127.0.0.1:port"
    std::vector<std::string> arguments; // the program's, after its path
    pid_t program = -1;
    std::function<std::vector<std::string>()> requests; // the targets the server was asked for
};

bool Requested(const ListWorld& world, const std::string& target)
{
    const std::vector<std::string> targets = world.requests();
    return std::find(targets.begin(), targets.end(), target) != targets.end();
}

// A list that fills in batches, made long: the keys that open it, those that go to it once it
// fills (when the focus is elsewhere), what its fourth row reads, and the key that acts on the
// selected row with what that did to the fourth row's item.
struct LongList {
    const char* name;
    void (*make)(ListWorld&);
    std::vector<std::string> opening;
    const char* window;
    std::vector<std::string> toTheList;
    std::string fourthRow;
    const char* act;
    bool (*actedOnFourth)(const ListWorld&);
};

// Named in the test's name and its messages.
void PrintTo(const LongList& list, std::ostream* out)
{
    *out << list.name;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string joined;
    for (const std::string& line : lines)
        joined += line + "\n";
    return joined;
}

const LongList LongLists[] = {
    {"Bookmarks",
        [](ListWorld& world) {
            // The newest first: the fourth newest is the one at 0:20.
            AddBookmarks(world.library.string(), L"/music/talk.mp3", 10, LongListRows - 4);
            AddBookmarks(world.library.string(), L"/music/talk.mp3", 20, 1);
            AddBookmarks(world.library.string(), L"/music/talk.mp3", 10, 3);
        },
        {"ctrl+m"}, "Bookmarks", {}, "talk.mp3 @ 0:20", "Delete",
        [](const ListWorld& world) { return LostOnly(world.library, "bookmarks", "position = 20"); }},
    {"PlaylistManager",
        [](ListWorld& world) {
            // Four tones the program can play, the first playing all along, and names of files
            // that are not there.
            std::string playlist;
            for (const char* tone : {"a", "b", "c", "d"}) {
                const std::string path = (world.folder / (std::string(tone) + ".wav")).string();
                RunOrFail({"sox", "-n", "-r", "8000", "-c", "1", path, "synth", tone[0] == 'a' ? "300" : "2", "sine", "440"});
                playlist += path + "\n";
            }
            for (int i = 5; i <= LongListRows; ++i)
                playlist += "/music/missing" + std::to_string(i) + ".mp3\n";
            WriteFileBytes(world.folder / "long.m3u", playlist);
            world.arguments = {(world.folder / "long.m3u").string()};
        },
        {"ctrl+p"}, "Playlist Manager", {}, "4. d.wav", "Return",
        [](const ListWorld& world) { return ProgramWindowTitle(world.program) == "Larkspindle - d.wav"; }},
    {"Scheduler",
        [](ListWorld& world) {
            InsertNumberedRows(world.library, "scheduled_events", "name, action, source_type, source_path, scheduled_time, enabled",
                "'event' || i, 0, 0, '', 4102444800, 0");
        },
        {"ctrl+s"}, "Scheduler", {}, "[Off] event4 - ", "Delete",
        [](const ListWorld& world) { return LostOnly(world.library, "scheduled_events", "name = 'event4'"); }},
    {"RadioFavorites",
        [](ListWorld& world) {
            InsertNumberedRows(world.library, "radio_favorites", "name, url, created, sort_order",
                "printf('station%06d', i), 'http://127.0.0.1:9/' || i, 1700000000, i");
        },
        {"ctrl+r"}, "Internet Radio", {}, "station000004", "Delete",
        [](const ListWorld& world) { return LostOnly(world.library, "radio_favorites", "name = 'station000004'"); }},
    {"PodcastSubscriptions",
        [](ListWorld& world) {
            InsertNumberedRows(world.library, "podcast_subscriptions", "name, feed_url, last_updated, sort_order",
                "printf('podcast%06d', i), '" + world.server + "/feed' || i || '.xml', 0, i");
        },
        {"ctrl+shift+p"}, "Podcasts", {}, "podcast000004", "Return",
        [](const ListWorld& world) { return Requested(world, "/feed4.xml") && !Requested(world, "/feed1.xml"); }},
    {"PodcastEpisodes",
        [](ListWorld& world) {
            RunOrFail({"sqlite3", world.library.string(),
                "INSERT INTO podcast_subscriptions (name, feed_url, last_updated) VALUES ('Daily News', '" + world.server
                    + "/long.xml', 0)"});
        },
        // The episodes come once the feed is in; the listener goes to them as they do.
        {"ctrl+shift+p", "Return"}, "Podcasts", {"Tab"}, "News 4", "Return",
        [](const ListWorld& world) { return Requested(world, "/4.mp3") && !Requested(world, "/1.mp3"); }},
};

// The feed of LongListRows episodes, and one of one episode for every other feed asked for.
HttpServerReply FeedReply(const std::string& target, const std::string& server)
{
    const auto feed = [](const std::string& items) {
        return R"(<?xml version="1.0" encoding="UTF-8"?><rss version="2.0"><channel><title>Daily News</title>)" + items
            + "</channel></rss>";
    };
    if (target == "/long.xml") {
        std::string items;
        for (int i = 1; i <= LongListRows; ++i)
            items += "<item><title>News " + std::to_string(i) + "</title><enclosure url=\"" + server + "/" + std::to_string(i)
                + ".mp3\"/></item>";
        return {200, "Content-Type: application/rss+xml\r\n", feed(items)};
    }
    if (target.starts_with("/feed"))
        return {200, "Content-Type: application/rss+xml\r\n",
            feed("<item><title>One</title><enclosure url=\"" + server + "/one.mp3\" type=\"audio/mpeg\"/></item>")};
    return {404, "", "missing"};
}

// Each list that fills in batches, opened long. Home and Down pressed three times as it fills
// leave caret and selection on the fourth row, which the screen reader reads, and the key that
// acts on the selection acts on that row: the line the program selects as the list opens gave
// way to the listener's keys.
class LongListKeys : public testing::TestWithParam<LongList> {
protected:
    void SetUp() override
    {
        fs::create_directories(folder_ / "app");
        fs::copy_file(LARKSPINDLE_BINARY_DIR "/larkspindle", folder_ / "app" / "larkspindle");
        WriteFileBytes(folder_ / "app" / "Larkspindle.ini", "[Playback]\nCheckForUpdates=0\n");
        world_.folder = folder_.Path();
        world_.library = folder_ / "app" / "Larkspindle.db";
        world_.server = server_.Base();
        world_.requests = [this] { return server_.Targets(); };
        ASSERT_TRUE(DbOpen(world_.library.wstring()));
        DbClose();
    }

    static bool Shown(const std::string& title)
    {
        return RunProcess({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}).exitCode == 0;
    }
    TempFolder folder_;
    LocalHttpServer server_{[this](const std::string& target, const std::string&) { return FeedReply(target, server_.Base()); }};
    ListWorld world_;
};

TEST_P(LongListKeys, KeysPressedWhileItFillsActOnTheLineRead)
{
    const LongList& list = GetParam();
    list.make(world_);
    std::vector<std::string> arguments{(folder_ / "app" / "larkspindle").string()};
    arguments.insert(arguments.end(), world_.arguments.begin(), world_.arguments.end());
    // The accessibility tree is read over the test session's bus, so the program joins it.
    std::vector<std::string> environment = PrivateSession(folder_ / "session");
    std::erase_if(environment, [](const std::string& entry) { return entry.starts_with("DBUS_SESSION_BUS_ADDRESS="); });
    auto program = std::make_unique<ProgramProcess>(arguments, folder_ / "output.txt", environment);
    world_.program = program->Pid();
    // No window manager gives a window the keyboard on this display.
    RunOrFail({"xdotool", "search", "--sync", "--pid", std::to_string(program->Pid()), "--onlyvisible", "--name",
        "^Larkspindle", "windowfocus", "--sync", "%1"});
    RunOrFail({"xdotool", "key", list.opening.front()});
    ASSERT_TRUE(WaitUntil([&] { return Shown(list.window); }, 60s)) << program->Output();
    RunOrFail({"xdotool", "search", "--onlyvisible", "--name", "^" + std::string(list.window) + "$", "windowfocus", "--sync"});
    for (size_t key = 1; key < list.opening.size(); ++key)
        RunOrFail({"xdotool", "key", list.opening[key]});
    if (!list.toTheList.empty()) {
        ASSERT_TRUE(WaitForListRows(program->Pid(), 2)) << program->Output();
        for (const std::string& key : list.toTheList)
            RunOrFail({"xdotool", "key", key});
    }
    // A list of several selections has no caret while it fills: the first arrow key only places
    // it, on the first line, and Home does nothing. Down and Home make the first line the start
    // whether the list is still filling or not.
    RunOrFail({"xdotool", "key", "Down", "Home", "Down", "Down", "Down"});
    std::string read;
    const std::string last = "\t" + std::to_string(LongListRows) + "\n";
    WaitUntil([&] {
        read = FocusedListRow(program->Pid());
        return read.ends_with(last);
    }, 60s);
    EXPECT_TRUE(read.starts_with(list.fourthRow) && read.ends_with("\t4" + last)) << read << AccessibleListRows(program->Pid());
    RunOrFail({"xdotool", "key", list.act});
    EXPECT_TRUE(WaitUntil([&] { return list.actedOnFourth(world_); }, 60s)) << Joined(server_.Targets()) << program->Output();
    // Escape ends what the dialog still fetches, then closes it.
    EXPECT_TRUE(WaitUntil([&] {
        if (!Shown(list.window))
            return true;
        RunOrFail({"xdotool", "key", "Escape"});
        return WaitUntil([&] { return !Shown(list.window); }, 5s);
    }, 60s));
    EXPECT_EQ(program->CloseWindowAndWait(60s), 0) << program->Output();
}

INSTANTIATE_TEST_SUITE_P(Lists, LongListKeys, testing::ValuesIn(LongLists),
    [](const testing::TestParamInfo<LongList>& info) { return std::string(info.param.name); });

} // namespace
