#pragma once
// The Internet Radio dialog: favourites and directory searches.

class wxWindow;

// Modal, owned by the main window.
void ShowRadioDialog(wxWindow* owner);
// Stores the stream that is playing among the favourites.
void AddStreamToFavorites(wxWindow* owner);
