#pragma once
// The transport commands of the main window: play, pause, stop, seeking, moving in the playlist,
// volume, mute, the repeat mode, the spoken times and the output device. User-interface thread.

void StartPlayback();
void PausePlayback();
void TogglePlayPause();
// A file stays open, stopped at its start; a live stream is closed (Play connects again).
void StopPlayback();
void CycleRepeatMode();
// Clamped to the item's length; also while an item opens (jumps, chapters, the start-up restore).
void SeekTo(double seconds);
// Relative, clamped to the item; nothing for live streams or while an item opens.
void SeekBy(double seconds);
void MoveTrackBy(int items);
// Clamped to 0 .. 1, or 0 .. 4 with AllowAmplify.
void SetVolume(float volume);
void ToggleMute();
void SpeakElapsed();
void SpeakRemaining();
void SpeakTotal();

// Frees the audio library and starts it again on the device (-1 the default), reopening the item
// that was open at its position and pause state. On failure falls back to the default device and
// leaves nothing open; false then.
bool ReinitAudioDevice(int device);
