// Commands of the video player. Apart from fullscreen they act only while a video is open.
#include "shell/CommandDispatch.h"

#include "playback/MediaOpen.h"
#include "playback/VideoPlayer.h"
#include "resources/CommandIds.h"
#include "shell/MainWindow.h"

#include <wx/filedlg.h>

namespace {

void LoadSubtitleFile()
{
    wxFileDialog dialog(MainWindowHandle, wxEmptyString, wxEmptyString, wxEmptyString,
        "Subtitle Files|*.srt;*.ass;*.ssa;*.sub;*.vtt;*.SRT;*.ASS;*.SSA;*.SUB;*.VTT|All Files|*",
        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() == wxID_OK)
        VideoPlayer::LoadSubtitle(dialog.GetPath().ToStdWstring());
}

bool HandleVideoOnlyCommand(int id)
{
    switch (id) {
    case IDM_VIDEO_CYCLE_SUBTITLE: VideoPlayer::CycleSubtitle(); return true;
    case IDM_VIDEO_LOAD_SUBTITLE: LoadSubtitleFile(); return true;
    case IDM_VIDEO_SUBTITLES_OFF: VideoPlayer::SelectSubtitle(0); return true;
    case IDM_VIDEO_CYCLE_AUDIO: VideoPlayer::CycleAudioTrack(); return true;
    case IDM_VIDEO_CYCLE_ASPECT: VideoPlayer::CycleAspect(); return true;
    case IDM_VIDEO_SCREENSHOT: VideoPlayer::TakeScreenshot(); return true;
    default: return false;
    }
}

bool IsVideoOnlyCommand(int id)
{
    switch (id) {
    case IDM_VIDEO_CYCLE_SUBTITLE:
    case IDM_VIDEO_LOAD_SUBTITLE:
    case IDM_VIDEO_SUBTITLES_OFF:
    case IDM_VIDEO_CYCLE_AUDIO:
    case IDM_VIDEO_CYCLE_ASPECT:
    case IDM_VIDEO_SCREENSHOT: return true;
    default: return false;
    }
}

} // namespace

bool HandleVideoCommand(int id, long)
{
    if (id == IDM_VIDEO_FULLSCREEN) {
        if (VideoShown)
            ToggleFullscreen(MainWindowHandle);
        return true;
    }
    if (!IsVideoOnlyCommand(id))
        return false;
    if (MediaKind == MediaKindVideo)
        HandleVideoOnlyCommand(id);
    return true;
}
