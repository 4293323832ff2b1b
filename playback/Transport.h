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
// that was open at its position and pause state. A device that cannot be opened (gone, or no
// sound server) leaves the one in use and what is open on it as they are; false then. Should the
// new device fail once the old was freed, the old one (else the default) is started again and
// the item reopened; false too.
bool ReinitAudioDevice(int device);
