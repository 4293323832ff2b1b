/*
 * Builds the WindowPort through which lower layers reach the main window without using wx
 * themselves. Message boxes map the port's icon and button enums to wxMessageDialog styles and map
 * the pressed button back. Queued messages become either one of the main-window notifications or a
 * closure run later on the user-interface thread through CallAfter. The owner window and the video
 * child are looked up at each call, so the port never holds a window pointer.
 */
#include "shell/MainWindowPort.h"

#include "effects/SpatialAudioDsp.h"
#include "online/OnlineRequest.h"
#include "platform/system/NativeWindow.h"
#include "playback/ui/OpenCommands.h"
#include "shell/HandOver.h"
#include "shell/MainWindow.h"
#include "shell/MainWindowMessages.h"
#include "shell/MessageBox.h"
#include "shell/StatusBar.h"
#include "shell/UpdateCheck.h"
#include "shell/UpdateInstall.h"
#include "shell/VideoArea.h"

#include <wx/app.h>
#include <wx/defs.h>

#include <functional>

namespace {

long IconStyle(MessageBoxIcon icon)
{
    switch (icon) {
    case MessageBoxIcon::Error: return wxICON_ERROR;
    case MessageBoxIcon::Warning: return wxICON_WARNING;
    case MessageBoxIcon::Information: return wxICON_INFORMATION;
    }
    // Reached only for a value outside the named cases; such a box then shows as an error.
    return wxICON_ERROR;
}

long ButtonStyle(MessageBoxButtons buttons)
{
    switch (buttons) {
    case MessageBoxButtons::Ok: return wxOK;
    case MessageBoxButtons::OkCancel: return wxOK | wxCANCEL;
    case MessageBoxButtons::YesNo: return wxYES_NO;
    case MessageBoxButtons::YesNoCancel: return wxYES_NO | wxCANCEL;
    }
    return wxOK;
}

// Any id other than OK, Yes and No, wxID_CANCEL included, counts as Cancel.
MessageBoxAnswer AnswerOf(int button)
{
    switch (button) {
    case wxID_OK: return MessageBoxAnswer::Ok;
    case wxID_YES: return MessageBoxAnswer::Yes;
    case wxID_NO: return MessageBoxAnswer::No;
    default: return MessageBoxAnswer::Cancel;
    }
}

MessageBoxAnswer ShowBox(const std::wstring& text, const std::wstring& caption, MessageBoxIcon icon,
    MessageBoxButtons buttons)
{
    // The button and icon styles are ORed into one style: YesNo with Warning gives wxYES_NO |
    // wxICON_WARNING. The owner is whichever top-level window is active when the box opens.
    return AnswerOf(ShowMessageBox(GetOwnerWindow(), text, caption, ButtonStyle(buttons) | IconStyle(icon)));
}

void PostToUserInterface(std::function<void()> work)
{
    // Without an application object the work is dropped unrun.
    if (wxAppConsole* app = wxAppConsole::GetInstance())
        app->CallAfter([work] { work(); });
}

void QueueMessage(WindowMessage message, int value, long param)
{
    // Messages that have their own event type go through the Post functions. The rest become
    // closures, capturing value by copy where needed, so the sending thread never calls these
    // user-interface functions itself.
    switch (message) {
    case WindowMessage::Command: PostMainWindowCommand(value, param); return;
    case WindowMessage::MetaChanged: PostMetaChanged(); return;
    case WindowMessage::SpatialAudioFault: PostToUserInterface(ReportSpatialAudioFault); return;
    case WindowMessage::UrlOpened: PostUrlOpened(value); return;
    case WindowMessage::VideoFailed: PostVideoFailed(); return;
    case WindowMessage::VideoResized: PostToUserInterface(FitWindowToVideo); return;
    case WindowMessage::VideoLoaded: PostToUserInterface(UpdateWindowTitle); return;
    case WindowMessage::UpdateChecked: PostCheckedRelease(value); return;
    case WindowMessage::UpdateProgress: PostToUserInterface(ShowUpdateProgress); return;
    case WindowMessage::UpdateDownloadEnded: PostToUserInterface(EndUpdateProgress); return;
    case WindowMessage::UpdateDownloaded: PostUpdateDownloaded(); return;
    case WindowMessage::UpdateDownloadFailed: PostToUserInterface(ReportUpdateDownloadFailure); return;
    case WindowMessage::EpisodeDownloaded: PostEpisodeDownloaded(value, param); return;
    case WindowMessage::OnlineRequestDone: PostToUserInterface([value] { FinishOnlineRequest(value); }); return;
    case WindowMessage::OnlineRequestTick: PostToUserInterface([value] { TickOnlineRequest(value); }); return;
    case WindowMessage::NoticesPending: PostToUserInterface(ShowProgramNotices); return;
    case WindowMessage::PathsExpanded: PostToUserInterface(OnPathsExpanded); return;
    case WindowMessage::OpenedListReady: PostToUserInterface([value] { FinishOpenFiles(value); }); return;
    }
}

void ShowOrHideVideoArea(bool shown)
{
    if (shown)
        ShowVideoArea();
    else
        HideVideoArea();
}

} // namespace

WindowPort MainWindowPort()
{
    WindowPort port;
    port.showMessageBox = ShowBox;
    port.queueMessage = QueueMessage;
    port.finishesOpens = true;
    port.refreshStatusBar = UpdateStatusBar;
    port.refreshTitle = UpdateWindowTitle;
    port.ownerWindow = [] { return static_cast<void*>(GetOwnerWindow()); };
    // Zero stands for no video host while the video child does not exist.
    port.videoHost = [] { return VideoWindowHandle != nullptr ? NativeWindowId(VideoWindowHandle->GetHandle()) : 0; };
    port.showVideoHost = ShowOrHideVideoArea;
    return port;
}
