#include "shell/VideoArea.h"

#include "shell/MainWindow.h"

namespace {

constexpr int AudioWidth = 500;
constexpr int AudioHeight = 150;
constexpr int VideoMinWidth = 640;
constexpr int VideoMinHeight = 400;
constexpr int VideoWidth = 854;
constexpr int VideoHeight = 530;

} // namespace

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
    VideoWindowHandle->Hide();
    MainWindowHandle->SetSize(AudioWidth, AudioHeight);
}
