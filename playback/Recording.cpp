#include "playback/Recording.h"

void ToggleRecording() {}

void StopRecording() {}
