#pragma once
// File > Recent Files, filled from the recent-file list. User-interface thread.

class wxMenuBar;

// Refills the recent-files submenu of the bar.
void RebuildRecentMenu(wxMenuBar* menuBar);
