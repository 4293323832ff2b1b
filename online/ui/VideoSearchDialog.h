#pragma once
// The "YouTube" dialog: a modeless dialog owned by the main window that searches the video site,
// lists a playlist or takes a pasted video link, and plays the chosen result. User-interface
// thread; a search blocks the dialog until its answer has come.

class wxWindow;

// Opens the dialog, or brings the open one to the front. Refuses, with a warning box, while
// yt-dlp is not configured.
void ShowVideoSearch(wxWindow* owner);