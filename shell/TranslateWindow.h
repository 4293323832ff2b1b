#pragma once
// Puts the user's language into windows and menus built with their English texts.

class wxWindow;
class wxMenu;
class wxMenuBar;

// Translate the texts of a window's direct children and its caption, or of a menu and all its
// submenus, in place. A label's accelerator after its tab is kept as it stands.
void TranslateWindow(wxWindow* window);
void TranslateMenu(wxMenu* menu);
void TranslateMenu(wxMenuBar* menuBar);
