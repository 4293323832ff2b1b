/*
 * Defines the notification event types and the Post functions that carry them to the main window.
 * Each Post function builds its event on the calling thread and queues a closure on the
 * application object with CallAfter. The closure runs on the user-interface thread and hands the
 * event to the main window's handler only if MainWindowHandle is still set then. Plain
 * notifications carry at most an Int and an ExtraLong, the update result travels as a payload, and
 * commands go as menu events.
 */
#include "shell/MainWindowMessages.h"

#include "shell/MainWindow.h"
#include "shell/MainWindowEvents.h"
#include "shell/UpdateCheck.h"

#include <wx/app.h>

wxDEFINE_EVENT(WM_SPEECH_PENDING, wxThreadEvent);
wxDEFINE_EVENT(WM_META_CHANGED, wxThreadEvent);
wxDEFINE_EVENT(WM_URL_OPENED, wxThreadEvent);
wxDEFINE_EVENT(WM_TRAY_NOTIFY, wxThreadEvent);
wxDEFINE_EVENT(WM_EPISODE_DOWNLOADED, wxThreadEvent);
wxDEFINE_EVENT(WM_UPDATE_CHECKED, wxThreadEvent);
wxDEFINE_EVENT(WM_UPDATE_DOWNLOADED, wxThreadEvent);
wxDEFINE_EVENT(WM_VIDEO_FAILED, wxThreadEvent);

namespace {

// The application object outlives every window; the window is looked up only when the event is
// handled, on the user-interface thread.
void QueueToMainWindow(std::shared_ptr<wxEvent> event)
{
    wxAppConsole* app = wxAppConsole::GetInstance();
    // Without an application object there is no queue to run the closure, so the notification is
    // dropped.
    if (app == nullptr)
        return;
    // The closure captures the shared_ptr, which keeps the event alive until it runs.
    // MainWindowHandle is read inside the closure, not here, because the window may be gone
    // between posting and handling.
    app->CallAfter([event] {
        if (MainWindowHandle != nullptr)
            MainWindowHandle->GetEventHandler()->ProcessEvent(*event);
    });
}

void QueueThreadEvent(wxEventType type, int intValue = 0, long extraLong = 0)
{
    auto event = std::make_shared<wxThreadEvent>(type);
    event->SetInt(intValue);
    event->SetExtraLong(extraLong);
    QueueToMainWindow(std::move(event));
}

} // namespace

void PostSpeechPending()
{
    QueueThreadEvent(WM_SPEECH_PENDING);
}

void PostMetaChanged()
{
    QueueThreadEvent(WM_META_CHANGED);
}

void PostUrlOpened(int serial)
{
    QueueThreadEvent(WM_URL_OPENED, serial);
}

void PostTrayNotify(int trayMouseAction)
{
    QueueThreadEvent(WM_TRAY_NOTIFY, trayMouseAction);
}

void PostEpisodeDownloaded(int jobId, long outcome)
{
    QueueThreadEvent(WM_EPISODE_DOWNLOADED, jobId, outcome);
}

void PostUpdateChecked(std::shared_ptr<UpdateCheckResult> result)
{
    auto event = std::make_shared<wxThreadEvent>(WM_UPDATE_CHECKED);
    event->SetPayload(std::move(result));
    QueueToMainWindow(std::move(event));
}

void PostUpdateDownloaded()
{
    QueueThreadEvent(WM_UPDATE_DOWNLOADED);
}

void PostMainWindowCommand(int id, long param)
{
    // A wxEVT_MENU event with the command's id reaches the same handler as a menu choice; the
    // param rides in ExtraLong.
    auto event = std::make_shared<wxCommandEvent>(wxEVT_MENU, id);
    event->SetExtraLong(param);
    QueueToMainWindow(std::move(event));
}

void PostVideoFailed()
{
    QueueThreadEvent(WM_VIDEO_FAILED);
}
