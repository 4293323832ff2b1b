#pragma once
// The user's global hotkeys as the settings file keeps them ([Hotkeys]), and the table of the
// actions a binding can run. Modifiers and keys stay in the codes the file has always held
// (virtual keys), whatever the platform registers underneath. User-interface thread.
#include "platform/system/HotkeyGrabs.h"

#include <array>
#include <string>
#include <vector>

struct HotkeyBinding {
    int id; // registration identifier, never reused within a run
    unsigned modifiers; // MOD_ALT, MOD_CONTROL, MOD_SHIFT, MOD_WIN
    unsigned virtualKey;
    int actionRow; // index into HotkeyActions
};

struct HotkeyAction {
    int command;
    const char* name; // English, the translation key of the name shown
};

extern std::vector<HotkeyBinding> HotkeyBindings;
extern bool HotkeysEnabled;
extern const std::array<HotkeyAction, 39> HotkeyActions;

// The identifier for a binding being loaded or added: 1 for the first of the run, then counting
// up, so an identifier is never reused.
int TakeNextHotkeyId();

// Reads [Hotkeys] into HotkeysEnabled and HotkeyBindings. An entry that is not two unsigned and
// one signed number separated by commas, or whose action row is not one of the table's, is
// skipped; modifiers and keys are taken as they stand.
void LoadHotkeys();

// Writes Enabled, Count and Hotkey0 .. of the bindings in order. Higher-numbered keys of earlier
// saves stay; Count bounds the reading.
void SaveHotkeys();

// "Ctrl+", "Alt+", "Shift+", "Win+" as the modifiers hold them, then the key's name as users know
// it ("Page Down", "Num +", "[", "Play/Pause"), in the user's language, or its code as "0x%02X" for
// a key without one.
std::wstring HotkeyText(unsigned modifiers, unsigned virtualKey);
