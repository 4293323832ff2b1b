#pragma once
// Global hotkeys: the four media keys, always registered, and the user's bindings, each bound to
// one row of the action table.
#include <array>
#include <vector>

// Registration identifiers of the media keys and the commands they post.
inline constexpr int HotkeyMediaPlayPause = 0x7F00;
inline constexpr int HotkeyMediaStop = 0x7F01;
inline constexpr int HotkeyMediaPrevious = 0x7F02;
inline constexpr int HotkeyMediaNext = 0x7F03;

struct HotkeyBinding {
    int id; // registration identifier, never reused within a run
    unsigned modifiers; // MOD_ALT 1, MOD_CONTROL 2, MOD_SHIFT 4, MOD_WIN 8
    unsigned virtualKey;
    int actionRow; // index into HotkeyActions
};

struct HotkeyAction {
    int command;
    const wchar_t* name; // shown untranslated
};

// User-interface thread.
extern std::vector<HotkeyBinding> HotkeyBindings;
extern const std::array<HotkeyAction, 39> HotkeyActions;

// Reads [Hotkeys] into HotkeyBindings.
void LoadHotkeys();
void RegisterGlobalHotkeys();
void UnregisterGlobalHotkeys();
