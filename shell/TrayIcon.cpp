#include "shell/TrayIcon.h"

void HideToTray(wxFrame*) {}

void RestoreWindow(wxFrame*) {}

void ToggleWindow(wxFrame*) {}

void ShowTrayMenu(wxFrame*) {}

void RemoveTrayIcon() {}
