#pragma once
// Recording what is playing to a file.

void ToggleRecording();
// Ends a running recording; nothing when none runs.
void StopRecording();
