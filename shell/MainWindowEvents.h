#pragma once
// The event types of the notifications in MainWindowMessages.h. wxThreadEvent copies its strings
// deeply, so the events may be made on any thread.
#include <wx/event.h>

wxDECLARE_EVENT(WM_SPEECH_PENDING, wxThreadEvent);
wxDECLARE_EVENT(WM_META_CHANGED, wxThreadEvent);
wxDECLARE_EVENT(WM_URL_OPENED, wxThreadEvent);         // Int: the serial of the URL open
wxDECLARE_EVENT(WM_TRAY_NOTIFY, wxThreadEvent);        // Int: TrayMouseAction
wxDECLARE_EVENT(WM_EPISODE_DOWNLOADED, wxThreadEvent); // Int: job id; ExtraLong: success
wxDECLARE_EVENT(WM_UPDATE_CHECKED, wxThreadEvent);     // payload: shared_ptr<UpdateCheckResult>
wxDECLARE_EVENT(WM_UPDATE_DOWNLOADED, wxThreadEvent);
wxDECLARE_EVENT(WM_VIDEO_FAILED, wxThreadEvent);
