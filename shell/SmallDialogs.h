#pragma once
// The small dialogs and popups of the main window: jump to time, open URL, song history, preset
// menu and preset name.

#include <string>

class wxWindow;

void OpenUrlCommand();
void ShowJumpToTime(wxWindow* owner);
void ShowSongHistory(wxWindow* owner);
// Puts the text on the clipboard and says "Song copied"; nothing for an empty text or a busy
// clipboard.
void CopyTextToClipboard(const std::wstring& text);
// The effect-preset popup; the chosen item arrives as a command (7000 ..., 7100 ..., 7200).
void ShowPresetMenu(wxWindow* owner);
void SavePresetCommand();
