#include "playback/Transport.h"

void StartPlayback() {}

void PausePlayback() {}

void TogglePlayPause() {}

void StopPlayback() {}

void CycleRepeatMode() {}

void SeekTo(double) {}

void SeekBy(double) {}

void MoveTrackBy(int) {}

void SetVolume(float) {}

void ToggleMute() {}

void SpeakElapsed() {}

void SpeakRemaining() {}

void SpeakTotal() {}
