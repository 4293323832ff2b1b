#pragma once
// The modal bookmarks dialog.

class wxWindow;

void ShowBookmarks(wxWindow* owner);
