#pragma once
// Internet radio: the stations dialog and the favourites.

class wxWindow;

void ShowRadioDialog(wxWindow* owner);
// Stores the stream that is playing among the favourites.
void AddStreamToFavorites(wxWindow* owner);
