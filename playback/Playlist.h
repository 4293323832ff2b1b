#pragma once
// The list of paths and addresses that the player plays, and its current item.
// User-interface thread.
#include <string>
#include <vector>

extern std::vector<std::wstring> Playlist;
extern int CurrentTrackIndex; // -1 for none

// True when index names an item of Playlist.
bool IsPlaylistIndex(int index);
