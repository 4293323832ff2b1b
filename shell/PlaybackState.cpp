#include "shell/PlaybackState.h"

void LoadPlaylistState() {}

void SavePlaylistState() {}

void SaveResumePosition(const std::wstring&) {}

void RebuildRecentMenu(wxMenuBar*) {}
