#pragma once
// The modal playlist manager dialog.

class wxWindow;

void ShowPlaylistManager(wxWindow* owner);
