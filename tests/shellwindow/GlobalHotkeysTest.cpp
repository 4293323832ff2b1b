// Global hotkeys on the test display: keys pressed through the X test extension (xdotool) while
// a window of another client has the focus, and a second X client that grabs keys as other
// programs do.
#include "WindowTestSupport.h"

#include "core/AppSettings.h"
#include "core/HotkeySettings.h"
#include "platform/audio/AudioLibrary.h"
#include "playback/MediaOpen.h"
#include "playback/Playlist.h"
#include "resources/CommandIds.h"
#include "shell/CommandDispatch.h"
#include "shell/GlobalHotkeys.h"
#include "shell/MainWindow.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/RunProcess.h"
#include "tests/support/SpeechCapture.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) would rename gtest's own names.
#include <X11/XF86keysym.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "OtherClient.h"

using namespace std::chrono_literals;

namespace {

constexpr int VolumeUpRow = 11;
constexpr int SpeakElapsedRow = 13;
constexpr unsigned VK_F5 = 0x74;
constexpr unsigned VK_F9 = 0x78;

void Press(const std::string& keys)
{
    RunOrFail({"xdotool", "key", keys});
}

// The commands the dispatcher ran, from the window's start to the end of the test.
class SeenCommands {
public:
    SeenCommands() { SetCommandObserver([this](int id, CommandArea) { ids.push_back(id); }); }
    ~SeenCommands() { SetCommandObserver({}); }
    std::vector<int> ids;
};

void UseBindings(bool enabled, std::vector<HotkeyBinding> bindings)
{
    HotkeysEnabled = enabled;
    HotkeyBindings = std::move(bindings);
}

class GlobalHotkeys : public testing::Test {
protected:
    ~GlobalHotkeys() override { UseBindings(true, {}); }
};

} // namespace

TEST_F(GlobalHotkeys, AComboPressedWhileAnotherProgramHasTheFocusRunsItsCommand)
{
    SpeechCapture capture;
    ASSERT_EQ(capture.StartError(), "");
    UseBindings(true, {{TakeNextHotkeyId(), MOD_CONTROL | MOD_ALT, 'U', VolumeUpRow}});
    OpenWindow open;
    PlaybackVolume = 0.5f;
    SpeakVolumeChanges = true;
    FocusedOtherWindow other;
    ASSERT_TRUE(other.HasFocus());

    Press("ctrl+alt+u");
    EXPECT_TRUE(PumpUntil([&] { return capture.Lines().size() == 1; }));
    EXPECT_EQ(capture.Lines(), std::vector<std::string> {"say Volume 52%"});
    EXPECT_TRUE(other.HasFocus());
}

// Caps Lock and Num Lock add modifier bits of their own to every key; the combination must work
// in each state, and only with its own modifiers.
TEST_F(GlobalHotkeys, WorksInEveryLockStateAndOnlyWithItsModifiers)
{
    UseBindings(true, {{TakeNextHotkeyId(), MOD_CONTROL | MOD_SHIFT, VK_F5, SpeakElapsedRow}});
    OpenWindow open;
    SeenCommands seen;
    FocusedOtherWindow other;
    const std::vector<std::string> lockStates[] = {{}, {"Caps_Lock"}, {"Num_Lock"}, {"Caps_Lock", "Num_Lock"}};
    for (const std::vector<std::string>& locks : lockStates) {
        for (const std::string& lock : locks)
            Press(lock);
        seen.ids.clear();
        Press("ctrl+F5");
        Press("ctrl+shift+F5");
        EXPECT_TRUE(PumpUntil([&] { return !seen.ids.empty(); })) << locks.size();
        PumpFor(100ms);
        EXPECT_EQ(seen.ids, std::vector<int> {IDM_SPEAK_ELAPSED}) << locks.size();
        for (const std::string& lock : locks)
            Press(lock);
    }
}

TEST_F(GlobalHotkeys, MediaKeysPostTheTransportCommands)
{
    UseBindings(true, {});
    OpenWindow open;
    SeenCommands seen;
    Press("XF86AudioStop");
    Press("XF86AudioNext");
    EXPECT_TRUE(PumpUntil([&] { return seen.ids.size() == 2; }));
    EXPECT_EQ(seen.ids, (std::vector<int> {IDM_STOP, IDM_NEXT_TRACK}));
}

// A combination that another program holds, in any lock state, cannot be had: the binding does
// nothing, and no variant stays grabbed by this program.
TEST_F(GlobalHotkeys, ACombinationAnotherProgramHoldsFailsWhole)
{
    OtherClient holder;
    holder.Hold(XK_F9, ControlMask | Mod1Mask | LockMask);
    UseBindings(true, {{TakeNextHotkeyId(), MOD_CONTROL | MOD_ALT, VK_F9, SpeakElapsedRow}});
    OpenWindow open;
    SeenCommands seen;
    EXPECT_FALSE(GrabHotkey(TakeNextHotkeyId(), MOD_CONTROL | MOD_ALT, VK_F9));

    OtherClient other;
    EXPECT_TRUE(other.Grab(XK_F9, ControlMask | Mod1Mask));
    Press("ctrl+alt+F9");
    PumpFor(300ms);
    EXPECT_TRUE(seen.ids.empty());
}

TEST_F(GlobalHotkeys, UnregisteringReleasesEveryKeyToOtherPrograms)
{
    UseBindings(true, {{TakeNextHotkeyId(), MOD_CONTROL | MOD_ALT, VK_F9, SpeakElapsedRow}});
    OpenWindow open;
    OtherClient other;
    EXPECT_FALSE(other.Grab(XK_F9, ControlMask | Mod1Mask));
    EXPECT_FALSE(other.Grab(XK_F9, ControlMask | Mod1Mask | LockMask));
    EXPECT_FALSE(other.Grab(XF86XK_AudioPlay, 0));

    UnregisterGlobalHotkeys();
    EXPECT_TRUE(other.Grab(XK_F9, ControlMask | Mod1Mask));
    EXPECT_TRUE(other.Grab(XK_F9, ControlMask | Mod1Mask | LockMask));
    EXPECT_TRUE(other.Grab(XF86XK_AudioPlay, 0));

    RegisterGlobalHotkeys();
    EXPECT_FALSE(other.Grab(XK_F9, ControlMask | Mod1Mask));
    open.CloseAndWait();
    EXPECT_TRUE(other.Grab(XK_F9, ControlMask | Mod1Mask));
    EXPECT_TRUE(other.Grab(XF86XK_AudioPlay, 0));
}

// Off at start, the switch holds back the user's bindings, and neither adding nor editing one
// grabs it; the media keys are this program's all the same. Turned off while the program runs,
// it frees every key, media keys included.
TEST_F(GlobalHotkeys, TheSwitchGovernsTheBindingsAndTurnedOffFreesTheMediaKeysToo)
{
    UseBindings(false, {{TakeNextHotkeyId(), MOD_CONTROL | MOD_ALT, VK_F9, SpeakElapsedRow}});
    OpenWindow open;
    OtherClient other;
    EXPECT_FALSE(other.Grab(XF86XK_AudioPlay, 0));
    EXPECT_FALSE(other.Grab(XF86XK_AudioNext, 0));
    EXPECT_TRUE(other.Grab(XK_F9, ControlMask | Mod1Mask));

    AddHotkeyBinding(MOD_CONTROL, VK_F5, VolumeUpRow);
    EditHotkeyBinding(0, MOD_SHIFT | MOD_ALT, VK_F9, VolumeUpRow);
    EXPECT_FALSE(other.Grab(XF86XK_AudioPlay, 0));
    EXPECT_TRUE(other.Grab(XK_F5, ControlMask));
    EXPECT_TRUE(other.Grab(XK_F9, ShiftMask | Mod1Mask));

    SetHotkeysEnabled(true);
    EXPECT_FALSE(other.Grab(XF86XK_AudioPlay, 0));
    EXPECT_FALSE(other.Grab(XK_F5, ControlMask));
    EXPECT_FALSE(other.Grab(XK_F9, ShiftMask | Mod1Mask));
    SetHotkeysEnabled(false);
    EXPECT_TRUE(other.Grab(XF86XK_AudioPlay, 0));
    EXPECT_TRUE(other.Grab(XK_F5, ControlMask));
}

// Turned off while the program runs, the switch keeps every key free while bindings are added
// and edited, the media keys too, until it is turned on again.
TEST_F(GlobalHotkeys, TurnedOffBindingsAddedAndEditedTakeNoKey)
{
    UseBindings(true, {{TakeNextHotkeyId(), MOD_CONTROL | MOD_ALT, VK_F9, SpeakElapsedRow}});
    OpenWindow open;
    OtherClient other;
    SetHotkeysEnabled(false);
    AddHotkeyBinding(MOD_CONTROL, VK_F5, VolumeUpRow);
    EditHotkeyBinding(0, MOD_SHIFT | MOD_ALT, VK_F9, VolumeUpRow);
    EXPECT_TRUE(other.Grab(XF86XK_AudioPlay, 0));
    EXPECT_TRUE(other.Grab(XF86XK_AudioNext, 0));
    EXPECT_TRUE(other.Grab(XK_F5, ControlMask));
    EXPECT_TRUE(other.Grab(XK_F9, ShiftMask | Mod1Mask));

    SetHotkeysEnabled(true);
    EXPECT_FALSE(other.Grab(XF86XK_AudioPlay, 0));
    EXPECT_FALSE(other.Grab(XK_F5, ControlMask));
    EXPECT_FALSE(other.Grab(XK_F9, ShiftMask | Mod1Mask));
}

// A listener who wants no global combinations still has the keyboard's Play/Pause: with the
// switch off, the media key pauses what plays and plays it again while another program has the
// focus.
TEST_F(GlobalHotkeys, TheMediaKeysPlayAndPauseWithGlobalHotkeysOff)
{
    TempFolder media;
    const std::filesystem::path tone = media / "tone.wav";
    RunOrFail({"sox", "-n", "-r", "44100", "-c", "2", tone.string(), "synth", "30", "sine", "440"});
    UseBindings(false, {});
    Playlist = {tone.wstring()};
    OpenWindow open;
    FocusedOtherWindow other;
    ASSERT_TRUE(other.HasFocus());
    ASSERT_TRUE(PumpUntil([] { return BASS_ChannelIsActive(PlaybackStream) == BASS_ACTIVE_PLAYING; }));

    Press("XF86AudioPlay");
    EXPECT_TRUE(PumpUntil([] { return BASS_ChannelIsActive(PlaybackStream) == BASS_ACTIVE_PAUSED; }));
    Press("XF86AudioPlay");
    EXPECT_TRUE(PumpUntil([] { return BASS_ChannelIsActive(PlaybackStream) == BASS_ACTIVE_PLAYING; }));
    EXPECT_TRUE(other.HasFocus());
    open.CloseAndWait();
    Playlist.clear();
    CurrentTrackIndex = -1;
}

// Each change on the Global Hotkeys page is saved at once, with the codes it was given.
TEST_F(GlobalHotkeys, EditingButtonsSaveAtOnce)
{
    UseBindings(true, {});
    OpenWindow open;
    OtherClient other;
    AddHotkeyBinding(MOD_CONTROL | MOD_ALT, 'P', 0);
    AddHotkeyBinding(MOD_CONTROL | MOD_SHIFT, VK_F5, SpeakElapsedRow);
    EXPECT_FALSE(other.Grab(XK_F5, ControlMask | ShiftMask));
    EditHotkeyBinding(1, MOD_CONTROL | MOD_SHIFT, VK_F9, SpeakElapsedRow);
    EXPECT_TRUE(other.Grab(XK_F5, ControlMask | ShiftMask));
    EXPECT_FALSE(other.Grab(XK_F9, ControlMask | ShiftMask));
    RemoveHotkeyBinding(0);
    RemoveHotkeyBinding(5);
    const std::string saved = ReadFileBytes(open.SettingsFile());
    EXPECT_NE(saved.find("[Hotkeys]\nEnabled=1\nCount=1\nHotkey0=6,120,13\nHotkey1=6,120,13\n"), std::string::npos) << saved;

    RemoveHotkeyBinding(0);
    EXPECT_TRUE(other.Grab(XK_F9, ControlMask | ShiftMask));
    EXPECT_NE(ReadFileBytes(open.SettingsFile()).find("Count=0\n"), std::string::npos);
}
