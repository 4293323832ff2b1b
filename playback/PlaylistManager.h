#pragma once
// The modal playlist manager dialog.

class wxWindow;

void ShowPlaylistManager(wxWindow* owner);
// Tells the open dialog, if any, that the current item changed.
void NotifyPlaylistDialog();
