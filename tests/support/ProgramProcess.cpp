/*
 * Starts a program with posix_spawn, its input from /dev/null and its output appended to a file,
 * in the test's environment with the given entries replaced, and follows its end by polling
 * waitpid. Once the child is reaped, exitCode_ keeps the code, so WaitForExit and Running return
 * it again without another waitpid. The X11 helpers open the display that DISPLAY names and look
 * among the root's children for a viewable window whose _NET_WM_PID is the process and whose
 * caption starts with Larkspindle, then read its name or send it WM_DELETE_WINDOW.
 */
#include "tests/support/ProgramProcess.h"

#include "tests/support/TempFolder.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

extern char** environ;

namespace {

// Keeps each entry of the test's environment whose name no override carries, then appends every
// override: HOME=/a and PATH=/b with the override HOME=/c give PATH=/b, HOME=/c.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& overrides)
{
    std::vector<std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view name(*entry, std::strcspn(*entry, "="));
        const bool replaced = std::any_of(overrides.begin(), overrides.end(), [name](const std::string& o) {
            // An override matches only when the whole name is followed by '=', so HOMEDIR=/x
            // leaves HOME alone; the size test keeps o[name.size()] in range.
            return o.size() > name.size() && o.compare(0, name.size(), name) == 0 && o[name.size()] == '=';
        });
        if (!replaced)
            merged.emplace_back(*entry);
    }
    merged.insert(merged.end(), overrides.begin(), overrides.end());
    return merged;
}

// The pointers point into the given strings, so those must outlive the result; the closing null
// ends argv or envp, and the const_cast only fits posix_spawn's char* const[] parameters.
std::vector<char*> Pointers(const std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (const std::string& s : strings)
        pointers.push_back(const_cast<char*>(s.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

std::vector<std::string> PrivateSession(const std::filesystem::path& root)
{
    std::filesystem::create_directories(root / "run");
    // Only the owner may enter the runtime folder; the config and data folders are not created
    // here.
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
    return {"XDG_CONFIG_HOME=" + (root / "config").string(), "XDG_DATA_HOME=" + (root / "data").string(),
        "XDG_RUNTIME_DIR=" + (root / "run").string(),
        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (root / "no-bus").string(),
        "SPEECHD_ADDRESS=unix_socket:" + (root / "no-speech.sock").string()};
}

std::vector<std::string> HeardSession(const std::filesystem::path& root, const std::string& displayVariable)
{
    std::vector<std::string> environment = PrivateSession(root);
    // Without these overrides MergedEnvironment keeps the test's own bus address; the speech entry
    // is added again with the test's value, or an empty one when it has none.
    std::erase_if(environment, [](const std::string& entry) {
        return entry.starts_with("DBUS_SESSION_BUS_ADDRESS=") || entry.starts_with("SPEECHD_ADDRESS=");
    });
    const char* speech = std::getenv("SPEECHD_ADDRESS");
    environment.push_back(std::string("SPEECHD_ADDRESS=") + (speech != nullptr ? speech : ""));
    environment.push_back(displayVariable);
    return environment;
}

ProgramProcess::ProgramProcess(const std::vector<std::string>& arguments, const std::filesystem::path& outputFile,
    const std::vector<std::string>& environment, const std::filesystem::path& errorFile)
    : outputFile_(outputFile)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // The dup2 action runs after descriptor 1 was opened, so diagnostics land in the output file.
    if (errorFile.empty())
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    const std::vector<std::string> merged = MergedEnvironment(environment);
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(merged);
    // posix_spawn does no PATH search, so arguments[0] must be a path; on failure pid_ is -1,
    // which makes Running false and WaitForExit return nothing at once.
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

ProgramProcess::~ProgramProcess()
{
    // The bounded wait reaps the killed child rather than leaving it behind.
    if (Running()) {
        kill(pid_, SIGKILL);
        WaitForExit(std::chrono::seconds(5));
    }
}

std::optional<int> ProgramProcess::WaitForExit(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Polls every 20 ms until the deadline; after a reap exitCode_ is set, so later calls skip the
    // loop.
    while (!exitCode_ && pid_ > 0) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // A death by signal is recorded as -1.
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return exitCode_;
}

bool ProgramProcess::Running()
{
    // A zero timeout also reaps an ended process, which fills exitCode_.
    return pid_ > 0 && !WaitForExit(std::chrono::milliseconds(0));
}

std::string ProgramProcess::Output() const
{
    return std::filesystem::exists(outputFile_) ? ReadFileBytes(outputFile_) : std::string();
}

std::optional<int> ProgramProcess::CloseWindowAndWait(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Retries every 20 ms while the window is not found yet, until the process ends or time runs
    // out; once a close request is sent the loop stops, so it sends at most one.
    while (Running() && !CloseProgramWindow(pid_) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The wait gets what the search left: a 5000 ms timeout with the window found after 1200 ms
    // leaves about 3800 ms, clamped to 0 when nothing is left.
    return WaitForExit(std::max(left, std::chrono::milliseconds(0)));
}

namespace {

// Windows of other programs on the shared test display may vanish while they are looked at; the
// default handler would end this process for that.
int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// Swaps in the ignoring handler for one scope and restores the previous one; the handler is
// process-wide while it is set.
class XErrorsIgnored {
public:
    XErrorsIgnored() : previous_(XSetErrorHandler(IgnoreXError)) {}
    ~XErrorsIgnored() { XSetErrorHandler(previous_); }
    XErrorsIgnored(const XErrorsIgnored&) = delete;
    XErrorsIgnored& operator=(const XErrorsIgnored&) = delete;

private:
    XErrorHandler previous_;
};

bool WindowBelongsTo(Display* display, Window window, pid_t pid)
{
    // With only_if_exists True, an atom the server does not know means no window can carry the
    // property, so nothing matches.
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    if (pidAtom == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) != Success)
        return false;
    // Xlib returns format-32 data as an array of long, hence the unsigned long read.
    const bool match = data != nullptr && count == 1 && format == 32 && *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid);
    if (data != nullptr)
        XFree(data);
    return match;
}

std::string WindowName(Display* display, Window window)
{
    char* name = nullptr;
    if (!XFetchName(display, window, &name) || name == nullptr)
        return {};
    std::string text(name);
    XFree(name);
    return text;
}

// While an item plays the caption is "Larkspindle - " and its title.
bool IsNamedLarkspindle(const std::string& name)
{
    // rfind from position 0 is a prefix test.
    return name == "Larkspindle" || name.rfind("Larkspindle - ", 0) == 0;
}

Window FindProgramWindow(Display* display, pid_t pid)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    // Only direct children of the root are examined, and the first that is viewable, owned by pid
    // and captioned so is taken.
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable
            && WindowBelongsTo(display, children[i], pid) && IsNamedLarkspindle(WindowName(display, children[i])))
            found = children[i];
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

} // namespace

bool HasProgramWindow(pid_t pid)
{
    return !ProgramWindowTitle(pid).empty();
}

std::string ProgramWindowTitle(pid_t pid)
{
    const XErrorsIgnored ignored;
    // XOpenDisplay(nullptr) uses DISPLAY, which is why PrivateDisplay::CloseWindowAndWait sets it
    // first.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return {};
    const Window window = FindProgramWindow(display, pid);
    const std::string title = window != 0 ? WindowName(display, window) : std::string();
    XCloseDisplay(display);
    return title;
}

bool CloseProgramWindow(pid_t pid)
{
    const XErrorsIgnored ignored;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    const Window window = FindProgramWindow(display, pid);
    if (window != 0) {
        // A WM_PROTOCOLS ClientMessage carrying WM_DELETE_WINDOW, as a window manager sends per
        // ICCCM; with an empty event mask it goes to the client that created the window.
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
        XFlush(display);
    }
    XCloseDisplay(display);
    // True means the request was sent, not that the program closed.
    return window != 0;
}
