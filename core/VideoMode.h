#pragma once
// Whether video-site results play as video through their watch address (true) or as an audio
// stream (false). User-interface thread.

void SetVideoMode(bool on);
bool GetVideoMode();
