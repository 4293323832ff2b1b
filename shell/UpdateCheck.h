#pragma once
// The check for a newer release of the program, on a thread of its own, and what the main window
// does with its answer.
#include "online/ReleaseCheck.h"

class wxWindow;

// The answer of one check, handed to the main window with WM_UPDATE_CHECKED, which owns it from
// then on.
struct UpdateCheckResult : CheckedRelease {};

// The delayed check at start and the yt-dlp updater, both only when CheckForUpdates is on.
void ScheduleStartupUpdateCheck();
// The answer goes to the main window, whatever the owner.
void StartUpdateCheck(wxWindow* owner, bool silent);

// Hands the result announced with this serial to the main window; any thread.
void PostCheckedRelease(int serial);
