#pragma once
// The notification-area icon of the main window.

class wxFrame;

// The mouse actions on the icon that the main window answers (WM_TRAY_NOTIFY).
enum TrayMouseAction : int { TrayLeftDoubleClick = 1, TrayRightUp = 2 };

// Shows the icon when it is not shown, then hides the window.
void HideToTray(wxFrame* window);
// Shows the window again and removes the icon.
void RestoreWindow(wxFrame* window);
void ToggleWindow(wxFrame* window);
void ShowTrayMenu(wxFrame* window);
void RemoveTrayIcon();
