#pragma once
// The Playlist Manager: the playlist as a list with multiple selection, edited from the keyboard
// (Enter plays, Delete removes, Alt+Up/Down moves, Ctrl+V pastes, Ctrl+A selects all), and saved as
// M3U. Its caret follows playback while it is open. User-interface thread.

class wxWindow;

void ShowPlaylistManager(wxWindow* owner);
