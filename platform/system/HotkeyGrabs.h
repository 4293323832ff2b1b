#pragma once
// System-wide key combinations on X11: each is grabbed on the root window, so it reaches this
// program whichever window has the focus. Keys and modifiers arrive in the codes the settings
// file keeps (virtual keys and the MOD_ bits below) and are translated here. User-interface
// thread only, after the toolkit opened its display.
#include <functional>

inline constexpr unsigned MOD_ALT = 1;
inline constexpr unsigned MOD_CONTROL = 2;
inline constexpr unsigned MOD_SHIFT = 4;
inline constexpr unsigned MOD_WIN = 8;

// The X keysym of a virtual key (letters, digits, F1 to F24, the numeric keypad, arrows and
// navigation keys, the lock and Apps keys, US-layout punctuation 0xBA to 0xDE, the media, volume,
// browser and launch keys); 0 when there is none.
unsigned long KeysymOfVirtualKey(unsigned virtualKey);

// The virtual key of a key pressed on this keyboard (its hardware key code, as key events carry
// it), whatever modifiers or layout level it was typed with; 0 for a key without one.
unsigned VirtualKeyOfKeycode(unsigned keycode);

// Grabs the combination with every Caps Lock and Num Lock state. False, and nothing grabbed, when
// the key has no keysym or no key on this keyboard, the id or the combination is registered
// already, or another client holds the combination (X answers BadAccess).
bool GrabHotkey(int id, unsigned modifiers, unsigned virtualKey);

// Releases the id's combination; false when the id was not registered.
bool UngrabHotkey(int id);

// Called with the id of each grabbed combination pressed, on the user-interface thread; an empty
// function stops the calls. The event filter is installed with the first grab.
void SetHotkeyHandler(std::function<void(int id)> handler);
