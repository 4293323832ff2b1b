#pragma once
// The page keys of a tabbed dialog: Ctrl+Tab and Ctrl+Page Down go to the next page, Ctrl+Shift+Tab
// and Ctrl+Page Up to the previous one, wherever the focus is in the dialog, as on the desktops
// the program's users know. The focus goes to the new page's first control, where the screen
// reader says the page.

class wxNotebook;

// Binds the keys on the notebook's dialog; call once the pages are added. User-interface thread.
void ChangePagesByKeys(wxNotebook& notebook);
