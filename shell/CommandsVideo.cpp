// Commands of the video player. Apart from fullscreen they act only while a video is open.
#include "shell/CommandDispatch.h"

#include "core/FileFilters.h"
#include "playback/MediaOpen.h"
#include "playback/VideoPlayer.h"
#include "resources/CommandIds.h"
#include "shell/MainWindow.h"
#include "shell/VideoArea.h"

#include <wx/filedlg.h>

namespace {

void LoadSubtitleFile()
{
    wxFileDialog dialog(MainWindowHandle, wxEmptyString, wxEmptyString, wxEmptyString,
        ChooserWildcard(SubtitleFilters), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() == wxID_OK)
        VideoPlayer::LoadSubtitle(dialog.GetPath().ToStdWstring());
}

// Runs the command when `run` is set; answers whether it is one of the video-only commands.
bool VideoOnlyCommand(int id, bool run)
{
    void (*action)() = nullptr;
    switch (id) {
    case IDM_VIDEO_CYCLE_SUBTITLE: action = VideoPlayer::CycleSubtitle; break;
    case IDM_VIDEO_LOAD_SUBTITLE: action = LoadSubtitleFile; break;
    case IDM_VIDEO_SUBTITLES_OFF: action = [] { VideoPlayer::SelectSubtitle(0); }; break;
    case IDM_VIDEO_CYCLE_AUDIO: action = VideoPlayer::CycleAudioTrack; break;
    case IDM_VIDEO_CYCLE_ASPECT: action = VideoPlayer::CycleAspect; break;
    case IDM_VIDEO_SCREENSHOT: action = VideoPlayer::TakeScreenshot; break;
    default: return false;
    }
    if (run)
        action();
    return true;
}

} // namespace

bool HandleVideoCommand(int id, long)
{
    if (id == IDM_VIDEO_FULLSCREEN) {
        if (VideoShown)
            ToggleFullscreen();
        return true;
    }
    return VideoOnlyCommand(id, MediaKind == MediaKindVideo);
}
