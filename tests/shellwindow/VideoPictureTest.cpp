// What a viewer sees of a video: the whole program, started with a test-pattern clip on a display
// of its own under a window manager, is read back from the screen, windowed and fullscreen, with
// and without OpenGL (where libmpv has to fall back to plain X11 output).
#include "tests/support/PrivateDisplay.h"
#include "WindowTestSupport.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int ClipWidth = 320;
constexpr int ClipHeight = 240;

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool Contains(const Rect& other) const
    {
        return other.x >= x && other.y >= y && other.x + other.width <= x + width && other.y + other.height <= y + height;
    }
};

// The whole screen as 0xRRGGBB pixels, and where the program's main window lies on it.
struct Screen {
    int width = 0;
    int height = 0;
    std::vector<unsigned long> pixels;
    std::optional<Rect> window;

    unsigned long At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

bool NamedLarkspindle(Display* display, Window window)
{
    char* name = nullptr;
    if (!XFetchName(display, window, &name) || name == nullptr)
        return false;
    const bool named = std::string(name).starts_with("Larkspindle - ");
    XFree(name);
    return named;
}

// The main window (captioned after what plays) anywhere below the root: a window manager puts it
// inside a frame of its own.
std::optional<Window> FindMainWindow(Display* display, Window parent)
{
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count))
        return std::nullopt;
    std::optional<Window> found;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        found = NamedLarkspindle(display, children[i]) ? children[i] : FindMainWindow(display, children[i]);
    }
    XFree(children);
    return found;
}

Screen Shoot(const std::string& displayName)
{
    Screen screen;
    Display* display = XOpenDisplay(displayName.c_str());
    if (display == nullptr)
        return screen;
    const Window root = DefaultRootWindow(display);
    if (const std::optional<Window> main = FindMainWindow(display, root)) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, *main, &attributes);
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display, *main, root, 0, 0, &x, &y, &child);
        screen.window = Rect{x, y, attributes.width, attributes.height};
    }
    XWindowAttributes rootAttributes{};
    XGetWindowAttributes(display, root, &rootAttributes);
    screen.pixels = ReadWindowPixels(display, root, rootAttributes.width, rootAttributes.height);
    if (!screen.pixels.empty()) {
        screen.width = rootAttributes.width;
        screen.height = rootAttributes.height;
    }
    XCloseDisplay(display);
    return screen;
}

// The six saturated bars of the test pattern: red, green, blue, yellow, cyan, magenta.
constexpr std::array<unsigned long, 6> BarColours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF};

std::optional<size_t> BarOf(unsigned long pixel)
{
    for (size_t i = 0; i < BarColours.size(); ++i) {
        bool near = true;
        for (int shift : {16, 8, 0})
            near = near && std::abs(int((pixel >> shift) & 0xFF) - int((BarColours[i] >> shift) & 0xFF)) < 64;
        if (near)
            return i;
    }
    return std::nullopt;
}

// Where the pattern's bars show on the screen, and how much of each.
struct Pattern {
    Rect box;
    std::array<int, 6> pixelsOfBar{};
    bool AllBarsShow(int least) const
    {
        return std::all_of(pixelsOfBar.begin(), pixelsOfBar.end(), [&](int n) { return n >= least; });
    }
};

Pattern FindPattern(const Screen& screen)
{
    Pattern pattern;
    int left = screen.width, right = -1, top = screen.height, bottom = -1;
    for (int y = 0; y < screen.height; ++y) {
        for (int x = 0; x < screen.width; ++x) {
            const std::optional<size_t> bar = BarOf(screen.At(x, y));
            if (!bar)
                continue;
            ++pattern.pixelsOfBar[*bar];
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right >= left)
        pattern.box = Rect{left, top, right - left + 1, bottom - top + 1};
    return pattern;
}

// Pixels that changed inside the rectangle between two screens.
int ChangedPixels(const Screen& a, const Screen& b, const Rect& inside)
{
    int changed = 0;
    for (int y = std::max(0, inside.y); y < std::min(a.height, inside.y + inside.height); ++y)
        for (int x = std::max(0, inside.x); x < std::min(a.width, inside.x + inside.width); ++x)
            changed += a.At(x, y) != b.At(x, y) ? 1 : 0;
    return changed;
}

// Two screens a second apart that both show the moving pattern, or what the last try showed.
struct Seen {
    Screen first;
    Screen second;
    Pattern pattern;
    int changed = 0;
};

class VideoPicture : public testing::TestWithParam<std::vector<std::string>> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(display_.StartError(), "");
        fs::create_directories(folder_ / "app");
        fs::copy_file(LARKSPINDLE_BINARY_DIR "/larkspindle", folder_ / "app" / "larkspindle");
        WriteFileBytes(folder_ / "app" / "Larkspindle.ini", "[Playback]\nCheckForUpdates=0\n");
        RunOrFail({"ffmpeg", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
            "testsrc=size=" + std::to_string(ClipWidth) + "x" + std::to_string(ClipHeight) + ":rate=25:duration=60",
            "-c:v", "mpeg4", "-q:v", "3", Clip()});
        windowManager_ = std::make_unique<ProgramProcess>(std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"},
            folder_ / "openbox.txt", std::vector<std::string>{display_.Variable(), "HOME=" + folder_.Path().string()});
        ASSERT_TRUE(WaitUntil([&] { return WindowManagerRuns(DisplayName()); })) << ReadFileBytes(folder_ / "openbox.txt");
    }

    std::string Clip() const { return (folder_ / "clip.mkv").string(); }

    std::unique_ptr<ProgramProcess> Start()
    {
        std::vector<std::string> environment = PrivateSession(folder_ / "session");
        environment.push_back(display_.Variable());
        for (const std::string& entry : GetParam())
            environment.push_back(entry);
        // The GL driver that libmpv's context loads is unloaded with it and leaves a few
        // allocations that the leak checker can neither name nor be told to pass; the program's
        // own leaks are checked by the tests that run it without video.
        environment.push_back("ASAN_OPTIONS=detect_leaks=0");
        auto program = std::make_unique<ProgramProcess>(std::vector<std::string>{(folder_ / "app" / "larkspindle").string(), Clip()},
            folder_ / "output.txt", environment);
        display_.Xdotool({"search", "--sync", "--pid", std::to_string(program->Pid()), "--onlyvisible", "--name",
            "^Larkspindle - ", "windowfocus", "--sync", "%1"});
        return program;
    }

    // Waits for two screens a second apart on which the pattern moves, all six bars plainly show
    // and the condition on the pattern and the main window holds.
    Seen Watch(const std::function<bool(const Seen&)>& condition)
    {
        Seen seen;
        WaitUntil([&] {
            seen.first = Shoot(DisplayName());
            std::this_thread::sleep_for(1s);
            seen.second = Shoot(DisplayName());
            seen.pattern = FindPattern(seen.second);
            seen.changed = seen.second.window ? ChangedPixels(seen.first, seen.second, *seen.second.window) : 0;
            return seen.second.window && seen.changed > 500 && seen.pattern.AllBarsShow(ClipWidth * ClipHeight / 40) &&
                condition(seen);
        }, 60s);
        return seen;
    }

    std::string DisplayName() const { return display_.Variable().substr(std::string("DISPLAY=").size()); }

    PrivateDisplay display_;
    TempFolder folder_;
    std::unique_ptr<ProgramProcess> windowManager_;
};

std::string Describe(const Seen& seen)
{
    std::string text = "changed " + std::to_string(seen.changed) + ", bars";
    for (int n : seen.pattern.pixelsOfBar)
        text += " " + std::to_string(n);
    const Rect& box = seen.pattern.box;
    text += ", pattern " + std::to_string(box.width) + "x" + std::to_string(box.height) + "+" + std::to_string(box.x) + "+" +
        std::to_string(box.y);
    if (seen.second.window) {
        const Rect& w = *seen.second.window;
        text += ", window " + std::to_string(w.width) + "x" + std::to_string(w.height) + "+" + std::to_string(w.x) + "+" +
            std::to_string(w.y);
    }
    return text;
}

// The bars span the pattern's full height and all but its outer eighths.
bool WholePictureInWindow(const Seen& seen)
{
    const Rect& box = seen.pattern.box;
    return seen.second.window->Contains(box) && box.height >= ClipHeight * 95 / 100 && box.width >= ClipWidth * 70 / 100 &&
        seen.second.window->width >= ClipWidth && seen.second.window->height >= ClipHeight;
}

bool CoversTheScreen(const Seen& seen)
{
    return seen.pattern.box.height >= seen.second.height * 9 / 10;
}

TEST_P(VideoPicture, TheMovingPictureShowsInTheWindowAndFullscreen)
{
    const std::unique_ptr<ProgramProcess> program = Start();
    Seen seen = Watch(WholePictureInWindow);
    ASSERT_TRUE(seen.second.window && WholePictureInWindow(seen)) << Describe(seen) << "\n" << program->Output();

    display_.Xdotool({"key", "F11"});
    seen = Watch(CoversTheScreen);
    EXPECT_TRUE(CoversTheScreen(seen)) << "fullscreen: " << Describe(seen);

    display_.Xdotool({"key", "F11"});
    seen = Watch([](const Seen& s) { return WholePictureInWindow(s) && !CoversTheScreen(s); });
    EXPECT_TRUE(seen.second.window && WholePictureInWindow(seen) && !CoversTheScreen(seen)) << "windowed: " << Describe(seen);

    // Closed the way the window manager closes a window.
    display_.Xdotool({"key", "alt+F4"});
    EXPECT_EQ(program->WaitForExit(30s), std::optional<int>(0)) << program->Output();
}

INSTANTIATE_TEST_SUITE_P(Outputs, VideoPicture,
    testing::Values(std::vector<std::string>{}, std::vector<std::string>{"LIBGL_DRIVERS_PATH=/nonexistent"}),
    [](const testing::TestParamInfo<std::vector<std::string>>& info) {
        return info.param.empty() ? std::string("OpenGL") : std::string("WithoutOpenGL");
    });

} // namespace
