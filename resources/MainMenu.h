#pragma once
// The menu bar and the accelerator table of the main window, as data. The texts are the English
// translation keys; TranslateMenu puts the user's language in once the bar exists.
#include <span>

class wxMenuBar;
class wxAcceleratorTable;

enum class MenuEntryKind { Item, CheckItem, Separator, RecentFilesSubmenu };

struct MenuEntry {
    MenuEntryKind kind;
    int id;           // 0 for separators and the submenu
    const char* text; // null for separators
};

struct MenuData {
    const char* title;
    std::span<const MenuEntry> entries;
};

// The label and the only item of the recent-files submenu until it is refilled.
inline constexpr const char* RecentFilesMenuText = "Recent &Files";
inline constexpr const char* RecentFilesEmptyText = "(Empty)";
// The submenu's own item in the File menu, by which it is found whatever language its label is
// in; it is no command.
inline constexpr int RecentFilesSubmenuId = 6100;

// One key of the accelerator table. flags are wxACCEL_* bits, keyCode a wx key code.
struct AcceleratorData {
    int flags;
    int keyCode;
    int command;
};

// The menus of the bar, in order.
std::span<const MenuData> MainMenus();

// The accelerator table in its search order: the first entry that matches a key wins.
std::span<const AcceleratorData> MainAccelerators();

// A new menu bar built from MainMenus(), untranslated; the caller owns it until it is set on a
// frame.
wxMenuBar* CreateMainMenuBar();

wxAcceleratorTable CreateMainAcceleratorTable();
