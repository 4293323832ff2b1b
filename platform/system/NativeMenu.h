#pragma once
// Menus that the toolkit shows: a popup menu runs a loop of its own until it closes, and the menu
// bar's open menu holds the keyboard. User-interface thread only.

// Closes every menu shown, as Escape would, so that no command comes of it; false when none was
// shown.
bool CloseShownMenus();
