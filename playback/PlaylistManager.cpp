#include "playback/PlaylistManager.h"

void ShowPlaylistManager(wxWindow*) {}
