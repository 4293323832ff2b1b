#include "playback/PlayTrack.h"

void PlayTrackAt(int, bool) {}

void PlayNextTrack(bool) {}

void PreviousTrack() {}
