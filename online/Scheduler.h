#pragma once
// Scheduled playback and recording.

class wxWindow;

void ShowSchedulerDialog(wxWindow* owner);
// Runs the events whose time has come; called every minute by the main window.
void FireDueScheduledEvents();
// Ends the running scheduled event when its duration is over.
void EndScheduledEvent();
