#include "shell/VideoArea.h"

#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "shell/MainWindow.h"

namespace {

constexpr int AudioWidth = 500;
constexpr int AudioHeight = 150;
constexpr int VideoMinWidth = 640;
constexpr int VideoMinHeight = 400;
constexpr int VideoWidth = 854;
constexpr int VideoHeight = 530;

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
