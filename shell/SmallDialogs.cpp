#include "shell/SmallDialogs.h"

void OpenUrlCommand() {}

void ShowJumpToTime(wxWindow*) {}

void ShowSongHistory(wxWindow*) {}

void ShowPresetMenu(wxWindow*) {}

void SavePresetCommand() {}
