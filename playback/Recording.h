#pragma once
// Recording what is playing to a file.

// A recording was started and not stopped. User-interface thread.
extern bool IsRecording;

void ToggleRecording();
// Ends a running recording; nothing when none runs.
void StopRecording();
