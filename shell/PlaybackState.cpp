#include "shell/PlaybackState.h"

void LoadEffectSettings() {}

void LoadPlaylistState() {}

void SavePlaylistState() {}

void SaveResumePosition(const std::wstring&) {}

void RebuildRecentMenu(wxMenuBar*) {}
