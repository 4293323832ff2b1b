// The suite's main: one wx application for every test, on an X display of this process's own.
// Keys are synthesized through the X test extension and go to whichever window has the focus, so
// each test process gets a private Xvfb, and tests run in parallel cannot press each other's keys.
#include "online/YtdlpUpdater.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/uilocale.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

extern char** environ;

namespace {

// Starts Xvfb on a free display and points DISPLAY at it; the server's pid, or -1.
pid_t StartPrivateDisplay()
{
    int ends[2];
    if (pipe(ends) != 0)
        return -1;
    const std::string fd = std::to_string(ends[1]);
    const char* argv[] = {
        "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset", nullptr};
    pid_t server = -1;
    if (posix_spawnp(&server, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        server = -1;
    close(ends[1]);
    std::string number;
    char c = 0;
    while (server > 0 && read(ends[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(ends[0]);
    if (number.empty())
        return -1;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return server;
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    const pid_t display = StartPrivateDisplay();
    if (display < 0) {
        std::fputs("cannot start Xvfb\n", stderr);
        return 1;
    }
    setenv("GDK_BACKEND", "x11", 1);
    // Every window the tests open starts the yt-dlp updater: it must never reach the internet.
    YtdlpUpdateServices nowhere;
    nowhere.releasesApiHost = nowhere.releasesWebHost = "https://127.0.0.1:1";
    SetYtdlpUpdateServices(nowhere);
    wxApp::SetInstance(new wxApp);
    int result = 1;
    if (wxEntryStart(argc, argv)) {
        // As the program does: GTK set the locale, the toolkit's controls follow it, and libmpv
        // refuses any numeric form but "C".
        wxUILocale::UseDefault();
        std::setlocale(LC_NUMERIC, "C");
        result = RUN_ALL_TESTS();
        wxEntryCleanup();
    }
    kill(display, SIGTERM);
    waitpid(display, nullptr, 0);
    return result;
}
