#include "playback/Recording.h"

bool IsRecording = false;

void ToggleRecording() {}

void StopRecording() {}
