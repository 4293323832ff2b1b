#pragma once
// What the program remembers across runs: the playlist with its current item, the recent-files
// menu and per-file resume positions.
#include <string>

class wxMenuBar;

// Restores the saved playlist and opens its current item.
void LoadPlaylistState();
void SavePlaylistState();
// Stores the current position for the path when the rules for resume positions say so.
void SaveResumePosition(const std::wstring& path);
// Refills the recent-files submenu of the bar.
void RebuildRecentMenu(wxMenuBar* menuBar);
