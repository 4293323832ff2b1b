#include "playback/PlaylistManager.h"

void ShowPlaylistManager(wxWindow*) {}

void NotifyPlaylistDialog() {}
