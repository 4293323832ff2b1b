// Ending the program while a modal dialog runs: a logout's SIGTERM sent to the real program, and
// the tray's Exit with dialogs nested in the window, end through the normal shut-down (settings
// and the resume position saved, exit status 0), never by freeing dialogs still on the stack of
// their ShowModal.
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

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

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

class EndingSignal : public testing::TestWithParam<OpenDialog> {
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

    bool WindowShown(pid_t pid, const std::string& caption) const
    {
        return RunProcess({"env", display_.Variable(), "xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid),
                   "--name", "^" + caption + "$"})
                   .exitCode == 0;
    }

    PrivateDisplay display_;
    TempFolder folder_;
};

TEST_P(EndingSignal, WithTheDialogOpenEndsThroughTheShutDown)
{
    std::vector<std::string> environment = PrivateSession(folder_ / "session");
    environment.push_back(display_.Variable());
    ProgramProcess program({(folder_ / "app" / "larkspindle").string(), Tone()}, folder_ / "output.txt", environment);
    display_.Xdotool({"search", "--sync", "--pid", std::to_string(program.Pid()), "--onlyvisible", "--name", "^Larkspindle",
        "windowfocus", "--sync", "%1"});
    // The title names the file once it plays.
    {
        const ScopedEnvironment display("DISPLAY", display_.Variable().substr(8).c_str());
        ASSERT_TRUE(WaitUntil([&] { return ProgramWindowTitle(program.Pid()).starts_with("Larkspindle - "); }))
            << program.Output();
    }
    for (const std::string& key : GetParam().keys)
        display_.Xdotool({"key", "--clearmodifiers", key});
    ASSERT_TRUE(WaitUntil([&] { return WindowShown(program.Pid(), GetParam().caption); }, 20s)) << program.Output();

    kill(program.Pid(), SIGTERM);
    EXPECT_EQ(program.WaitForExit(30s), 0) << program.Output();
    EXPECT_EQ(program.Output().find("Sanitizer"), std::string::npos) << program.Output();
    const std::string saved = ReadFileBytes(Settings());
    const size_t at = saved.find("LastPosition=");
    ASSERT_NE(at, std::string::npos) << saved;
    EXPECT_GT(std::atof(saved.c_str() + at + 13), 0.0) << saved;
}

INSTANTIATE_TEST_SUITE_P(Dialogs, EndingSignal, testing::ValuesIn(Dialogs),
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
