#pragma once
// The notification-area icon of the main window. User-interface thread.

class wxFrame;

// The mouse actions on the icon that the main window answers (WM_TRAY_NOTIFY).
enum TrayMouseAction : int { TrayLeftDoubleClick = 1, TrayRightUp = 2 };

// Adds the icon when it is not shown, then hides the window. Where the desktop has no
// notification area the window is minimised instead, so it can always be found again.
void HideToTray(wxFrame* window);
// Shows the window, brings it to the front and restores it when minimised; the icon stays.
void RestoreWindow(wxFrame* window);
void ToggleWindow(wxFrame* window);
// The icon's menu of window and transport commands; a chosen item reaches the window as its
// command.
void ShowTrayMenu(wxFrame* window);
// Takes the icon out of the notification area; it stays there from the first hide until then.
void RemoveTrayIcon();
