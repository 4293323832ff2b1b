// Keys pressed on the main window (synthesized through the X test extension) reach the dispatcher
// as the accelerator table's commands, each exactly once.
#include "WindowTestSupport.h"

#include "core/RecentFiles.h"
#include "resources/CommandIds.h"
#include "resources/MainMenu.h"
#include "shell/CommandDispatch.h"
#include "shell/MainWindow.h"
#include "tests/support/RunProcess.h"

#include <gtest/gtest.h>

#include <wx/accel.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

namespace {

int Modifiers(int accelFlags)
{
    int modifiers = wxMOD_NONE;
    if (accelFlags & wxACCEL_CTRL)
        modifiers |= wxMOD_CONTROL;
    if (accelFlags & wxACCEL_SHIFT)
        modifiers |= wxMOD_SHIFT;
    if (accelFlags & wxACCEL_ALT)
        modifiers |= wxMOD_ALT;
    return modifiers;
}

std::string DescribeKey(const AcceleratorData& key)
{
    return wxAcceleratorEntry(key.flags, key.keyCode, key.command).ToString().utf8_string();
}

// The first entry for a key wins: later entries with the same key are never reached.
bool ShadowedByEarlierEntry(const AcceleratorData& key)
{
    for (const AcceleratorData& earlier : MainAccelerators()) {
        if (&earlier == &key)
            return false;
        if (earlier.flags == key.flags && earlier.keyCode == key.keyCode)
            return true;
    }
    return false;
}

class FocusedWindow : public testing::Test {
protected:
    void SetUp() override
    {
        SetCommandObserver([this](int id, CommandArea) { seen.push_back(id); });
        open = std::make_unique<OpenWindow>();
        open->Window()->Raise();
        open->Window()->SetFocus();
        PumpFor(std::chrono::milliseconds(100));
        ASSERT_TRUE(PumpUntil([this] { return open->Window()->IsActive(); }));
        PumpFor(std::chrono::milliseconds(100));
    }
    void TearDown() override
    {
        open.reset();
        SetCommandObserver({});
    }

    // Presses the key and waits until its command arrived, then a little longer for any second one.
    std::vector<int> Press(const AcceleratorData& key)
    {
        seen.clear();
        wxUIActionSimulator simulator;
        simulator.Char(key.keyCode, Modifiers(key.flags));
        PumpUntil([this] { return !seen.empty(); }, std::chrono::seconds(3));
        PumpFor(std::chrono::milliseconds(50));
        return seen;
    }

    // Keys that open dialogs, boxes or the device menu find them closed again.
    ModalDismisser dismisser;
    std::unique_ptr<OpenWindow> open;
    std::vector<int> seen;
};

TEST_F(FocusedWindow, EveryAcceleratorFiresItsCommandOnce)
{
    for (const AcceleratorData& key : MainAccelerators()) {
        if (ShadowedByEarlierEntry(key))
            continue;
        EXPECT_EQ(Press(key), std::vector<int>{key.command}) << DescribeKey(key);
    }
}

// Ctrl+Shift+T is bound twice; the first binding speaks the total time.
TEST_F(FocusedWindow, CtrlShiftTSpeaksTheTotalOnly)
{
    EXPECT_EQ(Press({wxACCEL_CTRL | wxACCEL_SHIFT, 'T', 0}), std::vector<int>{IDM_SPEAK_TOTAL});
}

// The plain arrows step and seek; only Ctrl with Up and Down changes the volume.
TEST_F(FocusedWindow, ArrowKeysKeepTheirTableBindings)
{
    EXPECT_EQ(Press({wxACCEL_NORMAL, WXK_UP, 0}), std::vector<int>{IDM_EFFECT_UP});
    EXPECT_EQ(Press({wxACCEL_NORMAL, WXK_DOWN, 0}), std::vector<int>{IDM_EFFECT_DOWN});
    EXPECT_EQ(Press({wxACCEL_NORMAL, WXK_LEFT, 0}), std::vector<int>{IDM_SEEK_BACK});
    EXPECT_EQ(Press({wxACCEL_NORMAL, WXK_RIGHT, 0}), std::vector<int>{IDM_SEEK_FORWARD});
    EXPECT_EQ(Press({wxACCEL_CTRL, WXK_UP, 0}), std::vector<int>{IDM_VOLUME_UP});
    EXPECT_EQ(Press({wxACCEL_CTRL, WXK_DOWN, 0}), std::vector<int>{IDM_VOLUME_DOWN});
}

// Opening the File menu from the keyboard refills its recent-files submenu first.
TEST_F(FocusedWindow, OpeningTheFileMenuRefillsTheRecentFiles)
{
    RecentFileList = {L"/music/one.flac"};
    wxMenuBar* bar = open->Window()->GetMenuBar();
    wxUIActionSimulator simulator;
    simulator.Char('F', wxMOD_ALT);
    EXPECT_TRUE(PumpUntil([bar] { return bar->FindItem(IDM_RECENT_FIRST) != nullptr; }));
    simulator.Char(WXK_ESCAPE);
    PumpFor(std::chrono::milliseconds(100));
    RecentFileList.clear();
}

// Punctuation keys are the table's by the physical key: on AZERTY the period is Shift plus the
// key right of the comma, on QWERTZ the plus key stands where the table's plus/equals key does.
struct LayoutKeyCase {
    const char* layout;
    const char* xdotoolKey; // the physical key, named by what the layout puts on its first level
    int command;
};

void PrintTo(const LayoutKeyCase& key, std::ostream* out)
{
    *out << key.layout << " " << key.xdotoolKey;
}

class KeyboardLayout : public FocusedWindow, public testing::WithParamInterface<LayoutKeyCase> {
protected:
    void TearDown() override
    {
        RunProcess({"setxkbmap", "us"});
        FocusedWindow::TearDown();
    }

    std::vector<int> PressPhysical(const char* key)
    {
        seen.clear();
        RunOrFail({"xdotool", "key", "--clearmodifiers", key});
        PumpUntil([this] { return !seen.empty(); }, std::chrono::seconds(3));
        PumpFor(std::chrono::milliseconds(50));
        return seen;
    }
};

TEST_P(KeyboardLayout, ThePhysicalKeyReachesItsCommand)
{
    const LayoutKeyCase& key = GetParam();
    RunOrFail({"setxkbmap", key.layout});
    // GDK takes the new key map from the server's notification.
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(PressPhysical(key.xdotoolKey), std::vector<int>{key.command}) << key.layout << " " << key.xdotoolKey;
}

INSTANTIATE_TEST_SUITE_P(Layouts, KeyboardLayout,
    testing::Values(LayoutKeyCase{"fr", "semicolon", IDM_SEEK_UNIT_NEXT},
        LayoutKeyCase{"fr", "comma", IDM_SEEK_UNIT_PREV},
        LayoutKeyCase{"fr", "ctrl+ampersand", IDM_TOGGLE_VOLUME},
        LayoutKeyCase{"de", "ctrl+plus", IDM_TOGGLE_3D_AUDIO},
        LayoutKeyCase{"de", "plus", IDM_EFFECT_NEXT},
        LayoutKeyCase{"de", "udiaeresis", IDM_EFFECT_PREV},
        LayoutKeyCase{"de", "ctrl+minus", IDM_TOGGLE_CONVOLUTION},
        LayoutKeyCase{"de", "period", IDM_SEEK_UNIT_NEXT}));

} // namespace
