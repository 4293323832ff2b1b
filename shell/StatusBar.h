#pragma once
// The status bar of the main window and the window title.

class wxFrame;
class wxStatusBar;

// Creates the status bar of the main window, once, at its creation.
wxStatusBar* CreateStatusBar(wxFrame* window);
void UpdateStatusBar();
// Whether the bar can change without the window hearing of it (the position moves while
// something plays, or an open under way leaves the bar alone until it ends), so that a timer must
// refresh it; otherwise it changes only through what the window handles.
bool StatusBarChangesByItself();
void UpdateWindowTitle();
