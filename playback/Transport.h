#pragma once
// The transport commands of the main window.

void StartPlayback();
void PausePlayback();
void TogglePlayPause();
void StopPlayback();
void CycleRepeatMode();
void SeekTo(double seconds);
void SeekBy(double seconds);
void MoveTrackBy(int items);
void SetVolume(float volume);
void ToggleMute();
void SpeakElapsed();
void SpeakRemaining();
void SpeakTotal();
