#include "shell/VideoArea.h"

#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "playback/MediaOpen.h"
#include "playback/VideoPlayer.h"
#include "shell/MainWindow.h"

#include <wx/display.h>

#include <algorithm>

namespace {

constexpr int AudioWidth = 500;
constexpr int AudioHeight = 150;
constexpr int VideoMinWidth = 640;
constexpr int VideoMinHeight = 400;
constexpr int VideoWidth = 854;
constexpr int VideoHeight = 530;

// The client size that shows the picture at its own size, or smaller with its shape kept where
// the screen has no room for it.
wxSize FittedClientSize(const VideoSize& video, const wxSize& room)
{
    const double scale = std::min({1.0, double(room.GetWidth()) / video.width, double(room.GetHeight()) / video.height});
    return wxSize(std::max(1, int(video.width * scale)), std::max(1, int(video.height * scale)));
}

// Moved as little as needed to lie on the screen's work area.
wxPoint PlacedWithin(const wxRect& window, const wxRect& area)
{
    const int x = std::clamp(window.x, area.x, std::max(area.x, area.GetRight() + 1 - window.width));
    const int y = std::clamp(window.y, area.y, std::max(area.y, area.GetBottom() + 1 - window.height));
    return wxPoint(x, y);
}

// The host follows the client area at once: a frame whose size does not change gets no size event.
void LayOutVideoArea()
{
    const wxSize client = MainWindowHandle->GetClientSize();
    VideoWindowHandle->SetSize(0, 0, client.GetWidth(), client.GetHeight());
}

} // namespace

bool FullscreenActive = false;

void ShowVideoArea()
{
    if (!MainWindowHandle || !VideoWindowHandle)
        return;
    VideoWindowHandle->Show();
    const wxSize size = MainWindowHandle->GetSize();
    if (size.GetWidth() < VideoMinWidth || size.GetHeight() < VideoMinHeight)
        MainWindowHandle->SetSize(VideoWidth, VideoHeight);
    LayOutVideoArea();
}

// The window keeps at least its audio width, so the menu bar and the status bar stay whole.
void FitWindowToVideo()
{
    if (!MainWindowHandle || !VideoWindowHandle || MediaKind != MediaKindVideo)
        return;
    const std::optional<VideoSize> video = VideoPlayer::TakeNewVideoSize();
    if (!video || FullscreenActive)
        return;
    const wxRect area = wxDisplay(MainWindowHandle).GetClientArea();
    const wxSize frame = MainWindowHandle->GetSize() - MainWindowHandle->GetClientSize();
    const wxSize client = FittedClientSize(*video, area.GetSize() - frame);
    wxRect window(MainWindowHandle->GetPosition(), client + frame);
    window.width = std::max(window.width, AudioWidth);
    window.SetPosition(PlacedWithin(window, area));
    MainWindowHandle->SetSize(window);
    LayOutVideoArea();
}

void HideVideoArea()
{
    if (!MainWindowHandle || !VideoWindowHandle || !VideoWindowHandle->IsShown())
        return;
    // Without its video a fullscreen window would be an empty screen without menus.
    if (FullscreenActive)
        ToggleFullscreen();
    VideoWindowHandle->Hide();
    MainWindowHandle->SetSize(AudioWidth, AudioHeight);
}

// The toolkit keeps the frame's rectangle and decorations and hides the bars itself; without a
// window manager that knows fullscreen it places the frame over the monitor by hand.
void ToggleFullscreen()
{
    if (!MainWindowHandle)
        return;
    FullscreenActive = !FullscreenActive;
    MainWindowHandle->ShowFullScreen(FullscreenActive, wxFULLSCREEN_ALL);
    Speak(TranslateUtf8(FullscreenActive ? "Fullscreen" : "Windowed"), true);
    MainWindowHandle->PostSizeEvent();
}
