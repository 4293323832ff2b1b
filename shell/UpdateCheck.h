#pragma once
// The check for a newer release of the program, on a thread of its own, and what the main window
// does with its answer.

class wxWindow;

// The answer of one check, handed to the main window with WM_UPDATE_CHECKED, which owns it from
// then on.
struct UpdateCheckResult {
    bool silent = false; // a start-up check says nothing when there is no update
};

// A delayed check at start, when CheckForUpdates is on.
void ScheduleStartupUpdateCheck();
void StartUpdateCheck(wxWindow* owner, bool silent);
