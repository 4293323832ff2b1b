#pragma once
// The main window's video area, the window sizes that go with it, and fullscreen video.
// User-interface thread; each does nothing while the main window does not exist.

// The main window is in fullscreen video mode.
extern bool FullscreenActive;

// Shows the area; a main window smaller than 640 by 400 grows to 854 by 530.
void ShowVideoArea();
// Once libmpv knows the size of the picture of the item that opened last: the area takes that size,
// or less with the same shape where the screen's work area has no room, and the window moves onto
// the screen as far as needed. Nothing in fullscreen.
void FitWindowToVideo();
// Hides the area when it is visible, leaving fullscreen first, and gives the main window its audio
// size, 500 by 150.
void HideVideoArea();
// Enters or leaves fullscreen: the window covers its whole monitor without frame, menu bar and
// status bar, and gets them back, at its former place and size, when it leaves. Speaks the new
// mode; the window then lays out its children again, so the video fills what is left.
void ToggleFullscreen();
