// What the real program asks of the network in its first 30 seconds, seen by a proxy of the test's
// own that every request goes through and none goes past: with CheckForUpdates on, the update
// check and the yt-dlp updater ask the releases service; with it off, nothing is asked at all.
#include "tests/support/LocalHttpServer.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A copy of the program with its own settings, whose requests all go to a proxy that records
// them and answers each with an error.
class ProxiedProgram {
public:
    explicit ProxiedProgram(bool checkForUpdates)
    {
        fs::create_directories(folder_ / "app");
        fs::copy_file(LARKSPINDLE_BINARY_DIR "/larkspindle", folder_ / "app" / "larkspindle");
        WriteFileBytes(folder_ / "app" / "Larkspindle.ini",
            std::string("[Playback]\nCheckForUpdates=") + (checkForUpdates ? "1" : "0") + "\n");
        std::vector<std::string> environment = PrivateSession(folder_.Path());
        for (const char* name : {"all_proxy", "https_proxy", "http_proxy", "HTTPS_PROXY", "ALL_PROXY"})
            environment.push_back(std::string(name) + "=" + proxy_.Base());
        environment.emplace_back("no_proxy=");
        environment.emplace_back("NO_PROXY=");
        program_ = std::make_unique<ProgramProcess>(
            std::vector<std::string>{(folder_ / "app" / "larkspindle").string()}, folder_ / "output.txt", environment);
    }

    ProgramProcess& Program() { return *program_; }
    std::vector<std::string> Requests() { return proxy_.Targets(); }

private:
    TempFolder folder_;
    LocalHttpServer proxy_{[](const std::string&, const std::string&) { return HttpServerReply{502, "", ""}; }};
    std::unique_ptr<ProgramProcess> program_;
};

} // namespace

// Both copies run at once, so the quiet one's 30 seconds also give the other its time.
TEST(NetworkAtStart, WithUpdateChecksOffNothingIsAskedAndWithThemOnTheReleasesAreAsked)
{
    ProxiedProgram quiet(false);
    const auto started = std::chrono::steady_clock::now();
    ProxiedProgram checking(true);
    ASSERT_TRUE(WaitUntil([&] { return HasProgramWindow(quiet.Program().Pid()); })) << quiet.Program().Output();

    // The update check after 3 s and the yt-dlp updater after 5 s, each through the proxy.
    EXPECT_TRUE(WaitUntil([&] { return checking.Requests().size() >= 2; }, 60s)) << checking.Program().Output();
    for (const std::string& target : checking.Requests())
        EXPECT_EQ(target, "api.github.com:443");

    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(started + 30s - std::chrono::steady_clock::now());
    EXPECT_FALSE(WaitUntil([&] { return !quiet.Requests().empty(); }, std::max(left, 0ms)));
    EXPECT_EQ(quiet.Requests(), std::vector<std::string>{}) << quiet.Program().Output();
    EXPECT_EQ(quiet.Program().CloseWindowAndWait(30s), 0) << quiet.Program().Output();
    EXPECT_EQ(checking.Program().CloseWindowAndWait(30s), 0) << checking.Program().Output();
}
