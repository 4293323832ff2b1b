#pragma once
// The File menu's commands that replace the playlist with chosen files or a folder, and the
// reading of the clipboard for a paste into the playlist. User-interface thread.
#include <string>
#include <vector>

// Open Files builds its list off the window's thread; FinishOpenFiles plays it once it is built
// (WindowMessage::OpenedListReady), unless a later Open came meanwhile.
void OpenFilesCommand();
void FinishOpenFiles(int serial);
void AddFolderCommand();

// The media named on the clipboard (its file list, else its text), in clipboard order; empty
// when the clipboard cannot be opened or names none.
std::vector<std::wstring> GetClipboardMediaPaths();
