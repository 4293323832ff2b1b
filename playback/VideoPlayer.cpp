#include "playback/VideoPlayer.h"

bool VideoShown = false;
bool FullscreenActive = false;

void ToggleFullscreen() {}

namespace VideoPlayer {

// libmpv is not loaded by this build yet, so the player is never available and every video
// open is refused with the hint.
bool IsAvailable()
{
    return false;
}

bool IsActive()
{
    return false;
}

bool Init(void*)
{
    return false;
}

bool LoadFile(const std::wstring&)
{
    return false;
}

bool LoadUrl(const std::wstring&)
{
    return false;
}

void SetVolume(float) {}

void SetMute(bool) {}

void Stop() {}

double GetPosition()
{
    return 0;
}

void Shutdown() {}

void CycleSubtitle() {}

void LoadSubtitle(const std::wstring&) {}

void SelectSubtitle(int) {}

void CycleAudioTrack() {}

void CycleAspect() {}

void TakeScreenshot() {}

} // namespace VideoPlayer
