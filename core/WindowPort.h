#pragma once
// The only way the logic below the shell reaches the main window. The window installs its
// functions when it is made and removes them when it goes; before and after, every call does
// nothing and returns its "no window" value, so the logic runs, and is tested, without a window.
// Each call may be made from any thread, but only QueueWindowMessage is meant for other threads:
// the rest act on the window and belong to the user-interface thread.
#include <cstdint>
#include <functional>
#include <string>

enum class MessageBoxIcon { Error, Warning, Information };
enum class MessageBoxButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageBoxAnswer { NoWindow, Ok, Cancel, Yes, No };

// What other threads tell the window; it acts on them later, on the user-interface thread.
enum class WindowMessage {
    Command,     // value: a command id, param: its lParam, as if chosen from the menu
    MetaChanged, // the playing stream announced new metadata
    SpatialAudioFault, // the 3D audio callback met a failure of the 3D library
    UrlOpened,   // value: the serial of a URL open whose connection ended; the window calls FinishUrlOpen
    VideoFailed, // the video player could not play the item it was given
    VideoResized, // the video player set up a picture of a new size; the window fits itself to it
    VideoLoaded, // the video player has read its file, whose own title the caption may now name
    UpdateChecked, // value: the serial of an update check's result; the window calls TakeCheckedRelease
    UpdateProgress, // the update download has new progress values in its record
    UpdateDownloadEnded, // value: 1 when the update download succeeded; its progress display closes
    UpdateDownloaded, // the accepted update is downloaded and verified: install it now
    UpdateDownloadFailed, // the update download failed (not cancelled); the window shows why
    EpisodeDownloaded, // value: a download job's id, param: its DownloadOutcome; the window calls OnJobFinished
    OnlineRequestDone, // value: an online request's serial; the window calls FinishOnlineRequest
    OnlineRequestTick, // value: an online request's serial, still running; the window calls TickOnlineRequest
    NoticesPending, // AddProgramNotice added a notice; the window shows what TakeProgramNotices gives
    PathsExpanded, // a handed-over path's items are ready; the window calls OnPathsExpanded
    OpenedListReady, // value: the serial of an Open Files list that is built; the window calls FinishOpenFiles
};

// A member left empty acts as if there were no window.
struct WindowPort {
    std::function<MessageBoxAnswer(const std::wstring& text, const std::wstring& caption, MessageBoxIcon icon,
        MessageBoxButtons buttons)>
        showMessageBox;
    std::function<void(WindowMessage message, int value, long param)> queueMessage;
    std::function<void()> refreshStatusBar;
    std::function<void()> refreshTitle;
    std::function<void*()> ownerWindow;
    std::function<std::int64_t()> videoHost;
    std::function<void(bool shown)> showVideoHost;
    bool finishesOpens = false; // queueMessage takes UrlOpened to FinishUrlOpen, whatever opened
};

void InstallWindowPort(WindowPort port);
void RemoveWindowPort();

// A modal box owned by the active window; the nested message loop runs until it is closed.
MessageBoxAnswer ShowWindowMessageBox(const std::wstring& text, const std::wstring& caption, MessageBoxIcon icon,
    MessageBoxButtons buttons);
// The program's own error and warning boxes: captioned "Larkspindle", one OK button.
void ShowProgramMessageBox(const std::wstring& text, MessageBoxIcon icon);

void QueueWindowMessage(WindowMessage message, int value = 0, long param = 0);
// Whether the window hands the end of every open back (WindowMessage::UrlOpened), so that local
// files too open off its thread; without it, they open in line.
bool WindowFinishesOpens();

// Names the window whose port is installed now; it changes whenever a window installs its port
// or removes it. Work that outlives its window (a check started by one window must not report to
// the next) keeps the serial it started under and queues with it: nothing once that window went.
std::uint64_t WindowPortSerial();
void QueueWindowMessageTo(std::uint64_t serial, WindowMessage message, int value = 0, long param = 0);

void RefreshStatusBar();
void RefreshWindowTitle();

// The toolkit's window that should own dialogs, or null; only ui/ code may look inside.
void* OwnerWindow();
// The native (X11) id of the child window video is drawn in, or 0.
std::int64_t VideoHostWindowId();
// Shows or hides the video host, and gives the main window the size that goes with it.
void ShowVideoHost(bool shown);
