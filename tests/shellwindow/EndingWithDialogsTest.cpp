// Ending the program while a modal dialog runs or a menu is open: a logout's SIGTERM sent to the
// real program, and the tray's Exit with dialogs nested in the window, end through the normal
// shut-down (settings and the resume position saved, exit status 0), never by freeing dialogs
// still on the stack of their ShowModal.
#include "DialogScript.h"
#include "WindowTestSupport.h"

#include "resources/CommandIds.h"
#include "resources/OptionsDialogLayout.h"
#include "shell/CommandDispatch.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowMessages.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/notebook.h>
// After gtest: Xlib's macros (None, Bool) would rename gtest's own names.
#include <X11/Xlib.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct OpenDialog {
    const char* name;
    std::vector<std::string> keys; // xdotool key names, pressed on the main window
    const char* caption;
};

// The copy of the program has no docs folder beside it, so Help > Readme shows its warning box.
const OpenDialog Dialogs[] = {
    {"Options", {"ctrl+comma"}, "Options"},
    {"JumpToTime", {"j"}, "Jump to Time"},
    {"SongHistory", {"ctrl+shift+h"}, "Song History"},
    {"OpenUrl", {"ctrl+u"}, "Open URL"},
    {"Scheduler", {"ctrl+s"}, "Scheduler"},
    {"TextViewer", {"shift+0"}, "Filename"},
    {"MessageBox", {"alt+h", "r"}, "Readme"},
};

// The real program playing a tone on a display of the test's own, ended by SIGTERM.
class EndingTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(display_.StartError(), "");
        fs::create_directories(folder_ / "app");
        fs::copy_file(LARKSPINDLE_BINARY_DIR "/larkspindle", folder_ / "app" / "larkspindle");
        WriteFileBytes(Settings(), "[Playback]\nRememberState=1\nCheckForUpdates=0\n");
        RunOrFail({"sox", "-n", "-r", "8000", "-c", "1", Tone(), "synth", "60", "sine", "440"});
    }

    fs::path Settings() const { return folder_ / "app" / "Larkspindle.ini"; }
    std::string Tone() const { return (folder_ / "tone.wav").string(); }

    // Started with the tone and focused once the title names it, as it plays.
    std::unique_ptr<ProgramProcess> StartPlaying()
    {
        std::vector<std::string> environment = PrivateSession(folder_ / "session");
        environment.push_back(display_.Variable());
        auto program = std::make_unique<ProgramProcess>(
            std::vector<std::string>{(folder_ / "app" / "larkspindle").string(), Tone()}, folder_ / "output.txt", environment);
        display_.FocusProgramWindow(*program);
        const ScopedEnvironment display("DISPLAY", display_.Variable().substr(8).c_str());
        EXPECT_TRUE(WaitUntil([&] { return ProgramWindowTitle(program->Pid()).starts_with("Larkspindle - "); }))
            << program->Output();
        return program;
    }

    bool WindowShown(pid_t pid, const std::string& caption) const
    {
        return RunProcess({"env", display_.Variable(), "xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid),
                   "--name", "^" + caption + "$"})
                   .exitCode == 0;
    }

    // SIGTERM: the normal shut-down runs, saving the position, and the program exits with 0
    // before the session manager that sent it at a logout follows with SIGKILL, some 5 s later.
    // The sanitizer build ends in about a second on a busy machine; the bound leaves it room on
    // a slower one, and a shut-down that waits for a menu or dialog to close never ends in it.
    void ExpectTheSignalEndsItWithTheStateSaved(ProgramProcess& program)
    {
        kill(program.Pid(), SIGTERM);
        EXPECT_EQ(program.WaitForExit(10s), 0) << program.Output();
        EXPECT_EQ(program.Output().find("Sanitizer"), std::string::npos) << program.Output();
        const std::string saved = ReadFileBytes(Settings());
        const size_t at = saved.find("LastPosition=");
        ASSERT_NE(at, std::string::npos) << saved;
        EXPECT_GT(std::atof(saved.c_str() + at + 13), 0.0) << saved;
    }

    PrivateDisplay display_;
    TempFolder folder_;
};

class EndingSignal : public EndingTest, public testing::WithParamInterface<OpenDialog> {};

TEST_P(EndingSignal, WithTheDialogOpenEndsThroughTheShutDown)
{
    auto program = StartPlaying();
    for (const std::string& key : GetParam().keys)
        display_.Xdotool({"key", "--clearmodifiers", key});
    ASSERT_TRUE(WaitUntil([&] { return WindowShown(program->Pid(), GetParam().caption); }, 20s)) << program->Output();
    ExpectTheSignalEndsItWithTheStateSaved(*program);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, EndingSignal, testing::ValuesIn(Dialogs),
    [](const auto& info) { return std::string(info.param.name); });

struct OpenMenu {
    const char* name;
    std::vector<std::string> keys; // pressed on the main window; none: the tray icon's menu
};

const OpenMenu Menus[] = {
    {"Presets", {"p"}},
    {"MainMenu", {"alt+f"}},
    {"Tray", {}},
};

class EndingSignalWithMenu : public EndingTest, public testing::WithParamInterface<OpenMenu> {
protected:
    // A menu shows in a window of its own, typed as a menu for the window manager.
    bool MenuShown(pid_t pid) const
    {
        const ProcessResult windows = RunProcess({"env", display_.Variable(), "xdotool", "search", "--all", "--onlyvisible",
            "--pid", std::to_string(pid), "--name", ""});
        std::istringstream ids(windows.output);
        for (std::string id; std::getline(ids, id);) {
            const ProcessResult type = RunProcess({"env", display_.Variable(), "xprop", "-id", id, "_NET_WM_WINDOW_TYPE"});
            if (type.output.find("_MENU") != std::string::npos)
                return true;
        }
        return false;
    }

    // Hidden to a tray of the test's own (trayer), the window leaves the icon; its right button
    // opens the menu.
    void OpenTrayMenu(ProgramProcess& program)
    {
        tray_ = std::make_unique<ProgramProcess>(std::vector<std::string>{"/usr/bin/trayer", "--SetDockType", "false"},
            folder_ / "trayer.txt", std::vector<std::string>{display_.Variable()});
        ASSERT_TRUE(WaitUntil([&] { return TrayServed(); })) << tray_->Output();
        display_.Xdotool({"key", "--clearmodifiers", "ctrl+h"});
        const std::string icon = TrayIconWindow(program.Pid());
        ASSERT_FALSE(icon.empty()) << program.Output();
        display_.Xdotool({"mousemove", "--window", icon, "2", "2", "click", "3"});
    }

    // Whether the display's notification area has an owner, which the program asks before it
    // hides to the tray (else it only minimises).
    bool TrayServed() const
    {
        Display* display = XOpenDisplay(display_.Variable().substr(8).c_str());
        if (display == nullptr)
            return false;
        const bool owned = XGetSelectionOwner(display, XInternAtom(display, "_NET_SYSTEM_TRAY_S0", False)) != 0;
        XCloseDisplay(display);
        return owned;
    }

    // The icon is a window of the program's, in the tray, named after the program.
    std::string TrayIconWindow(pid_t pid) const
    {
        std::string icon;
        WaitUntil([&] {
            const ProcessResult windows = RunProcess({"env", display_.Variable(), "xdotool", "search", "--all",
                "--onlyvisible", "--pid", std::to_string(pid), "--name", "^larkspindle$"});
            icon = windows.exitCode == 0 ? windows.output.substr(0, windows.output.find('\n')) : "";
            return !icon.empty();
        });
        return icon;
    }

    std::unique_ptr<ProgramProcess> tray_;
};

// A popup menu runs a loop of its own: the signal closes it before the shut-down, which would
// otherwise wait for the menu to close.
TEST_P(EndingSignalWithMenu, WithTheMenuOpenEndsThroughTheShutDown)
{
    auto program = StartPlaying();
    if (GetParam().keys.empty())
        OpenTrayMenu(*program);
    for (const std::string& key : GetParam().keys)
        display_.Xdotool({"key", "--clearmodifiers", key});
    ASSERT_TRUE(WaitUntil([&] { return MenuShown(program->Pid()); }, 20s)) << program->Output();
    ExpectTheSignalEndsItWithTheStateSaved(*program);
}

INSTANTIATE_TEST_SUITE_P(Menus, EndingSignalWithMenu, testing::ValuesIn(Menus),
    [](const auto& info) { return std::string(info.param.name); });

struct SeenSteps {
    SeenSteps() { SetShutdownObserver([this](const char* step) { steps.emplace_back(step); }); }
    ~SeenSteps() { SetShutdownObserver({}); }
    bool Saw(const char* step) const { return std::find(steps.begin(), steps.end(), step) != steps.end(); }
    std::vector<std::string> steps;
};

// The tray icon's Exit arrives as a queued command, as its menu sends it, while the hotkey dialog
// runs over Options: both end, innermost first, before the window goes.
TEST(EndingWithDialogs, TrayExitEndsNestedDialogsBeforeTheWindow)
{
    OpenWindow open;
    SeenSteps seen;
    bool hotkeyDialogShown = false;
    DialogScript script;
    script.WaitForDialog("Options")
        .Then([&] {
            wxWindow* add = script.Dialog()->FindWindow(IDC_OPT_HOTKEY_ADD);
            auto* pages = dynamic_cast<wxNotebook*>(script.Dialog()->GetChildren().front());
            pages->SetSelection(static_cast<size_t>(pages->FindPage(add->GetParent())));
            add->SetFocus();
        })
        .Keys({"Return"})
        .WaitForDialog("Add Global Hotkey")
        .Then([&] {
            hotkeyDialogShown = true;
            PostMainWindowCommand(IDM_TRAY_EXIT);
        });
    ASSERT_TRUE(DispatchCommand(IDM_OPTIONS));
    EXPECT_TRUE(hotkeyDialogShown);
    EXPECT_TRUE(PumpUntil([] { return MainWindowHandle == nullptr; }));
    EXPECT_TRUE(seen.Saw("SaveSettings"));
    EXPECT_TRUE(seen.Saw("SaveResumePosition"));
}

// Options alone, closed from inside its own modal loop as the window manager's close would.
TEST(EndingWithDialogs, CloseWhileOptionsRunsShutsDownOnce)
{
    OpenWindow open;
    SeenSteps seen;
    DialogScript script;
    script.WaitForDialog("Options").Then([] { MainWindowHandle->Close(); });
    ASSERT_TRUE(DispatchCommand(IDM_OPTIONS));
    EXPECT_TRUE(PumpUntil([] { return MainWindowHandle == nullptr; }));
    EXPECT_EQ(std::count(seen.steps.begin(), seen.steps.end(), "SaveSettings"), 1);
}

} // namespace
