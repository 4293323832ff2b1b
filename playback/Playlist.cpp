#include "playback/Playlist.h"

std::vector<std::wstring> Playlist;
int CurrentTrackIndex = -1;
