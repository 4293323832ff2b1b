#pragma once
// The video-site search and its modeless dialog.

class wxWindow;

// Forgets the last search and its results.
void ClearVideoSearch();
void ShowVideoSearch(wxWindow* owner);
