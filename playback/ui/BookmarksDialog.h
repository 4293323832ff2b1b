#pragma once
// The Bookmarks dialog: the bookmarks of the playing file or all of them, newest first; Enter
// jumps to one, Delete removes it. User-interface thread.

class wxWindow;

void ShowBookmarks(wxWindow* owner);
