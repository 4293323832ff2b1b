#pragma once
// The Scheduler dialog: the scheduled events, toggled, removed, added and edited from the
// keyboard. User-interface thread.
class wxWindow;

// Runs the dialog modally, owned by owner.
void ShowSchedulerDialog(wxWindow* owner);
