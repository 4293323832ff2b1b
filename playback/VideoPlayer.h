#pragma once
// Video playback in the main window's video host.
#include <string>

// User-interface thread. VideoShown: a video is showing; FullscreenActive: the main window is in
// fullscreen video mode.
extern bool VideoShown;
extern bool FullscreenActive;

void ToggleFullscreen();

namespace VideoPlayer {
// libmpv is loaded and can play; without it video files are refused with a hint.
bool IsAvailable();
// The player has been initialised in its host window.
bool IsActive();
// host: the video host from the window port.
bool Init(void* host);
bool LoadFile(const std::wstring& path);
bool LoadUrl(const std::wstring& url);
void SetVolume(float volume); // 1.0 is 100 per cent
void SetMute(bool muted);
void Stop();
double GetPosition(); // seconds
// Stops the player and waits up to 3 s for its event thread.
void Shutdown();
void CycleSubtitle();
void LoadSubtitle(const std::wstring& path);
void SelectSubtitle(int track); // 0 turns subtitles off
void CycleAudioTrack();
void CycleAspect();
void TakeScreenshot();
} // namespace VideoPlayer
