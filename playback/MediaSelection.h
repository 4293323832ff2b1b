#pragma once
// Lists of media built from what the user points at: the files chosen in the Open dialog, a
// folder to add, the files, folders and addresses on the clipboard. The commands that show the
// dialogs, read the clipboard and play the result call these.
#include <string>
#include <vector>

struct OpenedList {
    std::vector<std::wstring> items;
    int itemToPlay = 0;
};

// What Open Files plays for the chosen paths: several are joined in order with playlist files
// replaced by their entries; one playlist file gives its entries; one other file gives its
// folder when loadFolder is set (playing that file), else itself. Empty items mean nothing plays.
OpenedList BuildOpenedList(const std::vector<std::wstring>& chosen, bool loadFolder);

// What Add Folder plays: the supported files under folder, sorted by full path code unit by
// code unit (case-sensitive, so upper-case names come first).
std::vector<std::wstring> ListFolderForAdding(const std::wstring& folder);

// What the clipboard held, read by the caller: the file list and the text, each empty when the
// clipboard did not offer that form.
struct ClipboardContents {
    std::vector<std::wstring> files;
    std::wstring text;
};

// The media a paste adds, in clipboard order: from the file list, folders scanned and supported
// files taken; only when that yields nothing, from the text, one line each, where lines starting
// "http://", "https://", "mms://" or "rtsp://" (exact case) are taken unchanged and other lines
// are looked up as paths like the file list's. Missing paths are dropped; nothing is sorted or
// de-duplicated.
std::vector<std::wstring> MediaPathsFromClipboard(const ClipboardContents& contents);
