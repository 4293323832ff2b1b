#include "playback/VideoPlayer.h"

bool VideoShown = false;
bool FullscreenActive = false;

void ToggleFullscreen(wxWindow*) {}

namespace VideoPlayer {

void Shutdown() {}

void CycleSubtitle() {}

void LoadSubtitle(const std::wstring&) {}

void SelectSubtitle(int) {}

void CycleAudioTrack() {}

void CycleAspect() {}

void TakeScreenshot() {}

} // namespace VideoPlayer
