#pragma once
// The status bar of the main window and the window title.

class wxFrame;
class wxStatusBar;

// Creates the status bar of the main window, once, at its creation.
wxStatusBar* CreateStatusBar(wxFrame* window);
void UpdateStatusBar();
void UpdateWindowTitle();
