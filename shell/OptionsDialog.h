#pragma once
// The Options dialog (command 103): thirteen pages of settings, filled from the settings when it
// opens and written back, applied at once and saved when the user presses OK. The Global Hotkeys
// page's buttons, the impulse-response chooser and the order reset act at once, also when the
// dialog is then cancelled.

class wxWindow;

void ShowOptions(wxWindow* owner);
