#pragma once
// The small dialogs and popups of the main window: jump to time, open URL, song history, preset
// menu and preset name.

class wxWindow;

void OpenUrlCommand();
void ShowJumpToTime(wxWindow* owner);
void ShowSongHistory(wxWindow* owner);
// The effect-preset popup; the chosen item arrives as a command (7000 ..., 7100 ..., 7200).
void ShowPresetMenu(wxWindow* owner);
void SavePresetCommand();
