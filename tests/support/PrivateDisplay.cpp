#include "tests/support/PrivateDisplay.h"

#include "tests/support/RunProcess.h"
#include "tests/support/WaitUntil.h"

#include <signal.h>
#include <unistd.h>

#include <filesystem>

// Last: Xlib defines macros that clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

constexpr int FirstDisplay = 300;
constexpr int Displays = 400;

bool SocketExists(int display)
{
    return std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(display)) ||
        std::filesystem::exists("/tmp/.X" + std::to_string(display) + "-lock");
}

} // namespace

// A display number no server holds, started from one the process id picks, so that tests
// started together try different numbers first. The server never resets: a reset, when its last
// client leaves (a probe of the window manager's start), drops a client connecting then.
PrivateDisplay::PrivateDisplay()
{
    for (int attempt = 0; attempt < Displays && !server_; ++attempt) {
        const int display = FirstDisplay + (static_cast<int>(getpid()) + attempt) % Displays;
        if (SocketExists(display))
            continue;
        auto server = std::make_unique<ProgramProcess>(std::vector<std::string>{"/usr/bin/Xvfb", ":" + std::to_string(display),
                                                           "-nolisten", "tcp", "-screen", "0", "1280x1024x24", "-noreset"},
            folder_ / "xvfb.txt", std::vector<std::string>{});
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
        WaitUntil([&] { return std::filesystem::exists(socket) || !server->Running(); }, std::chrono::seconds(10));
        if (server->Running() && std::filesystem::exists(socket)) {
            name_ = ":" + std::to_string(display);
            server_ = std::move(server);
        }
    }
    if (!server_)
        error_ = "no X server could be started";
}

// Ended so that it removes its socket and lock file.
PrivateDisplay::~PrivateDisplay()
{
    if (server_ && server_->Running()) {
        kill(server_->Pid(), SIGTERM);
        server_->WaitForExit(std::chrono::seconds(5));
    }
}

void PrivateDisplay::Xdotool(const std::vector<std::string>& arguments) const
{
    std::vector<std::string> command{"env", Variable(), "xdotool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    RunOrFail(command);
}

void PrivateDisplay::FocusProgramWindow(const ProgramProcess& program) const
{
    Xdotool({"search", "--sync", "--pid", std::to_string(program.Pid()), "--onlyvisible", "--name", "^Larkspindle",
        "windowfocus", "--sync", "%1"});
}

std::optional<int> PrivateDisplay::CloseWindowAndWait(ProgramProcess& program, std::chrono::milliseconds timeout) const
{
    const ScopedEnvironment display("DISPLAY", name_.c_str());
    return program.CloseWindowAndWait(timeout);
}

bool WindowManagerRuns(const std::string& displayName)
{
    Display* display = XOpenDisplay(displayName.c_str());
    if (display == nullptr)
        return false;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format, &items, &after, &data);
    const bool runs = items == 1;
    if (data != nullptr)
        XFree(data);
    XCloseDisplay(display);
    return runs;
}
