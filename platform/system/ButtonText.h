#pragma once
// A button's text as the program gives it. For an OK or Cancel button whose text is the toolkit's
// own ("OK", "Cancel"), wx shows GTK's stock button instead: its text in the desktop's language
// rather than the program's, with a mnemonic of GTK's choosing that a dialog's own controls may
// already use. User-interface thread only.
#include <string>

// Shows text (UTF-8, "&" before the mnemonic letter, "&&" for an ampersand) on the button (a
// GtkButton pointer, wxWindow::GetHandle), never a stock one; null does nothing.
void SetOwnButtonText(void* gtkButton, const std::string& text);
