#pragma once
// Global hotkeys of the main window: the four media keys and the user's bindings
// (core/HotkeySettings.h). A press reaches MainWindow::OnGlobalHotkey with the registration id.
// User-interface thread.
#include "core/HotkeySettings.h"

#include <cstddef>
#include <functional>

// Registration identifiers of the media keys and the commands they post.
inline constexpr int HotkeyMediaPlayPause = 0x7F00;
inline constexpr int HotkeyMediaStop = 0x7F01;
inline constexpr int HotkeyMediaPrevious = 0x7F02;
inline constexpr int HotkeyMediaNext = 0x7F03;

// While the main window exists: the media keys, then, when HotkeysEnabled, every binding in order.
// A combination another program holds stays unregistered and does nothing.
void RegisterGlobalHotkeys();
// While the main window exists: the media keys and every binding.
void UnregisterGlobalHotkeys();

// The editing buttons of the Global Hotkeys page; each saves [Hotkeys] at once. Indices outside
// the bindings do nothing.
void AddHotkeyBinding(unsigned modifiers, unsigned virtualKey, int actionRow);
void EditHotkeyBinding(size_t index, unsigned modifiers, unsigned virtualKey, int actionRow);
void RemoveHotkeyBinding(size_t index);
// The page's check box: registers or releases everything when the state changes; turned off, it
// frees the media keys too, until it is turned on again or the program starts again.
void SetHotkeysEnabled(bool enabled);

// While a combination is being typed into the hotkey dialog, the grabbed combinations pressed
// reach the receiver with their registration id instead of running their commands (the field
// would never see them); an empty function gives them back to the main window.
void DivertGlobalHotkeys(std::function<void(int id)> receiver);
