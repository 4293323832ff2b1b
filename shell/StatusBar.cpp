#include "shell/StatusBar.h"

#include <wx/frame.h>

wxStatusBar* CreateStatusBar(wxFrame* window)
{
    return window->CreateStatusBar();
}

void UpdateStatusBar() {}

void UpdateWindowTitle() {}
