// The tray icon in a real notification area (trayer, a freedesktop system-tray host, on the test
// display) and on a desktop without one. The icon is clicked and its menu answered through the X
// test extension, as a user's mouse and keyboard would.
#include "DialogScript.h"
#include "WindowTestSupport.h"

#include "core/AppSettings.h"
#include "core/Translation.h"
#include "resources/CommandIds.h"
#include "shell/CommandDispatch.h"
#include "shell/HandOver.h"
#include "shell/MainWindow.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/RunProcess.h"
#include "tests/support/SpeechCapture.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/taskbar.h>
// After gtest: Xlib's macros (None, Bool) would rename gtest's own names.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The windows embedded in a tray (XEmbed clients), with their places on the screen.
std::vector<std::pair<int, int>> EmbeddedIcons()
{
    Display* display = gdk_x11_get_default_xdisplay();
    const Atom xembed = XInternAtom(display, "_XEMBED_INFO", False);
    std::vector<std::pair<int, int>> icons;
    std::vector<Window> pending {DefaultRootWindow(display)};
    while (!pending.empty()) {
        const Window window = pending.back();
        pending.pop_back();
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            continue;
        pending.insert(pending.end(), children, children + count);
        XFree(children);
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(display, window, xembed, 0, 2, False, AnyPropertyType, &type, &format, &items, &after, &data);
        if (data != nullptr)
            XFree(data);
        XWindowAttributes attributes {};
        if (type == None || parent == root || !XGetWindowAttributes(display, window, &attributes)
            || attributes.map_state != IsViewable)
            continue;
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display, window, root, attributes.width / 2, attributes.height / 2, &x, &y, &child);
        icons.emplace_back(x, y);
    }
    return icons;
}

void ClickIcon(const std::pair<int, int>& icon, const char* button)
{
    RunOrFail({"xdotool", "mousemove", std::to_string(icon.first), std::to_string(icon.second), "click", button});
}

// Presses the key once a popup menu is shown; the menu runs a loop of its own, which the timer
// still reaches.
class MenuAnswer {
public:
    explicit MenuAnswer(std::string key) : key_(std::move(key))
    {
        timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { PressWhenShown(); });
        timer_.Start(50);
    }
    bool Pressed() const { return pressed_; }

private:
    void PressWhenShown()
    {
        GList* toplevels = gtk_window_list_toplevels();
        for (GList* node = toplevels; node != nullptr && !pressed_; node = node->next) {
            GtkWidget* child = GTK_IS_BIN(node->data) ? gtk_bin_get_child(GTK_BIN(node->data)) : nullptr;
            if (child != nullptr && GTK_IS_MENU(child) && gtk_widget_get_mapped(GTK_WIDGET(node->data))) {
                pressed_ = true;
                timer_.Stop();
                RunOrFail({"xdotool", "key", key_});
            }
        }
        g_list_free(toplevels);
    }

    std::string key_;
    wxTimer timer_;
    bool pressed_ = false;
};

class Tray : public testing::Test {
protected:
    // Starts the tray host and waits until it owns the tray selection.
    void StartTray()
    {
        tray_ = std::make_unique<ProgramProcess>(std::vector<std::string> {"/usr/bin/trayer", "--SetDockType", "false"},
            folder_ / "trayer.txt", std::vector<std::string> {});
        ASSERT_TRUE(PumpUntil([] { return wxTaskBarIcon::IsAvailable(); })) << tray_->Output();
    }

    // Waits for exactly one embedded icon and gives its place.
    std::pair<int, int> TheIcon()
    {
        EXPECT_TRUE(PumpUntil([] { return EmbeddedIcons().size() == 1; })) << EmbeddedIcons().size();
        const auto icons = EmbeddedIcons();
        return icons.empty() ? std::pair<int, int> {} : icons.front();
    }

    TempFolder folder_;
    std::unique_ptr<ProgramProcess> tray_;
};

struct SeenCommands {
    SeenCommands() { SetCommandObserver([this](int id, CommandArea) { ids.push_back(id); }); }
    ~SeenCommands() { SetCommandObserver({}); }
    std::vector<int> ids;
};

} // namespace

TEST_F(Tray, HidingShowsOneIconWhoseClickAndMenuWork)
{
    StartTray();
    OpenWindow open;
    SeenCommands seen;
    ASSERT_TRUE(DispatchCommand(IDM_HIDE_TO_TRAY));
    EXPECT_FALSE(open.Window()->IsShown());
    const auto icon = TheIcon();

    ASSERT_TRUE(DispatchCommand(IDM_TRAY_RESTORE));
    EXPECT_TRUE(open.Window()->IsShown());
    ASSERT_TRUE(DispatchCommand(IDM_TOGGLE_WINDOW));
    EXPECT_FALSE(open.Window()->IsShown());
    EXPECT_EQ(TheIcon(), icon);

    ClickIcon(icon, "1");
    EXPECT_TRUE(PumpUntil([&] { return open.Window()->IsShown(); }));

    MenuAnswer answer("s");
    ClickIcon(icon, "3");
    EXPECT_TRUE(PumpUntil([&] { return std::count(seen.ids.begin(), seen.ids.end(), IDM_STOP) == 1; }));
    EXPECT_TRUE(answer.Pressed());
}

// Exit from the icon's menu runs the whole shut-down, and the icon goes with the window.
TEST_F(Tray, ExitFromTheMenuShutsDownAndTakesTheIconAway)
{
    StartTray();
    OpenWindow open;
    std::vector<std::string> steps;
    SetShutdownObserver([&steps](const char* step) { steps.emplace_back(step); });
    ASSERT_TRUE(DispatchCommand(IDM_HIDE_TO_TRAY));
    const auto icon = TheIcon();

    MenuAnswer answer("x");
    ClickIcon(icon, "3");
    EXPECT_TRUE(PumpUntil([] { return MainWindowHandle == nullptr; }));
    SetShutdownObserver({});
    EXPECT_NE(std::find(steps.begin(), steps.end(), "SaveSettings"), steps.end());
    EXPECT_TRUE(PumpUntil([] { return EmbeddedIcons().empty(); }));
}

// Without a notification area the window is minimised, never hidden where nothing could bring
// it back.
TEST_F(Tray, WithoutATrayHidingLeavesTheWindowOnScreen)
{
    ASSERT_FALSE(wxTaskBarIcon::IsAvailable());
    OpenWindow open;
    ASSERT_TRUE(DispatchCommand(IDM_HIDE_TO_TRAY));
    PumpFor(200ms);
    EXPECT_TRUE(open.Window()->IsShown());
    EXPECT_TRUE(open.Window()->IsShownOnScreen());
    EXPECT_TRUE(EmbeddedIcons().empty());
}

// The icon's menu is in the language of the settings.
TEST_F(Tray, TheMenuIsInTheListenersLanguage)
{
    StartTray();
    RegisterTranslations();
    OpenWindow open;
    ASSERT_TRUE(DispatchCommand(IDM_HIDE_TO_TRAY));
    const auto icon = TheIcon();
    for (const char* language : {"en", "fr"}) {
        SetLanguage(language);
        std::vector<std::string> expected;
        for (const char* key : {"&Restore", "", "&Play/Pause", "&Stop", "P&revious", "&Next", "", "E&xit"})
            expected.push_back(ShownMenuLabel(key));
        std::vector<std::string> shown;
        DialogScript script;
        script.WaitUntil(PopupMenuShown).Then([&] { shown = ShownPopupMenuItems(); }).Keys({"Escape"});
        ClickIcon(icon, "3");
        EXPECT_TRUE(PumpUntil([&] { return script.Finished() && !PopupMenuShown(); }, 30s)) << language;
        EXPECT_EQ(shown, expected) << language;
    }
    SetLanguage("en");
}

// A start without files asks for the program again: the hidden window comes back from the tray,
// whatever "bring window to front when opening files" says.
TEST_F(Tray, AStartWithoutFilesBringsTheWindowBackFromTheTray)
{
    StartTray();
    OpenWindow open;
    const bool bringToFront = BringToFront;
    BringToFront = false;
    ASSERT_TRUE(DispatchCommand(IDM_HIDE_TO_TRAY));
    ASSERT_FALSE(open.Window()->IsShown());
    OnStartWithoutFiles();
    EXPECT_TRUE(PumpUntil([&] { return open.Window()->IsShownOnScreen(); }));
    BringToFront = bringToFront;
}

// The listener hears where the window went and how it comes back; back, the window is active
// with the focus where it was, so the screen reader reads it at once.
TEST_F(Tray, HidingSaysWhereTheWindowWentAndItComesBackWithItsFocus)
{
    SpeechCapture speech;
    ASSERT_EQ(speech.StartError(), "");
    speech.Release();
    StartTray();
    RegisterTranslations();
    OpenWindow open;
    GtkWindow* window = GTK_WINDOW(open.Window()->GetHandle());
    open.Window()->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return Activated(window) && wxWindow::FindFocus() != nullptr; }));
    wxWindow* focused = wxWindow::FindFocus();
    for (const char* language : {"en", "fr"}) {
        SetLanguage(language);
        const std::string said = "say " + TranslateUtf8("Hidden to the notification area: start Larkspindle again to show it");
        ASSERT_TRUE(DispatchCommand(IDM_HIDE_TO_TRAY));
        EXPECT_TRUE(PumpUntil([&] {
            const auto lines = speech.Lines();
            return std::find(lines.begin(), lines.end(), said) != lines.end();
        })) << said;
        OnStartWithoutFiles();
        EXPECT_TRUE(PumpUntil([&] { return gtk_window_is_active(window) && wxWindow::FindFocus() == focused; })) << language;
    }
    SetLanguage("en");
}
