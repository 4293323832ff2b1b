#pragma once
// Menus as the keyboard and the screen reader meet them. The arguments are GtkWidget pointers
// (wxMenuBar::GetHandle, wxMenu::m_menu, wxMenuItem::GetMenuItem); null does nothing.
// User-interface thread only.
#include <string>

// While a menu of the bar is open (by F10 or Alt+letter), a key without Ctrl, Alt or Super that
// reaches the bar goes to the menu, as in a window without accelerators of its own: wx would
// otherwise look the key up in the window's accelerator table first (Down opened no item but
// lowered the volume).
void GiveOpenMenusTheirKeys(void* gtkMenuBar);

// A popup menu is read by this name (UTF-8), and the item at this position (counting separators)
// is selected as the menu opens, so the screen reader says where the user is before a key is
// pressed.
void NamePopupMenu(void* gtkMenu, const std::string& name, int selectedItem);

// GTK takes no arrow key without a modifier as a menu item's accelerator, so wx drops such a
// hint from the label; the item shows its key (an X key name, "Left") all the same, as a hint
// only: the window's accelerator table acts on the key.
void ShowKeyHint(void* gtkMenuItem, const char* keyName);
