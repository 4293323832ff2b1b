#include "shell/MainWindow.h"

#include "core/AppSettings.h"
#include "core/Database.h"
#include "core/EffectParams.h"
#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "effects/EffectControl.h"
#include "online/EpisodeDownloads.h"
#include "online/Scheduler.h"
#include "online/VideoSearch.h"
#include "online/YtdlpUpdater.h"
#include "platform/system/AccessibleNames.h"
#include "platform/system/KeyboardKeys.h"
#include "platform/system/NativeMenu.h"
#include "platform/system/MenuAccess.h"
#include "playback/AudioEngine.h"
#include "playback/FolderScan.h"
#include "playback/MediaOpen.h"
#include "playback/PlaybackState.h"
#include "playback/Playlist.h"
#include "playback/PlayTrack.h"
#include "playback/Recording.h"
#include "playback/TrackInfo.h"
#include "playback/VideoPlayer.h"
#include "resources/CommandIds.h"
#include "resources/MainMenu.h"
#include "shell/CommandDispatch.h"
#include "shell/GlobalHotkeys.h"
#include "shell/HandOver.h"
#include "shell/MainWindowEvents.h"
#include "shell/MainWindowMessages.h"
#include "shell/MainWindowPort.h"
#include "shell/ModalDialogs.h"
#include "shell/RecentFilesMenu.h"
#include "shell/StatusBar.h"
#include "shell/TranslateWindow.h"
#include "shell/TrayIcon.h"
#include "shell/UpdateCheck.h"
#include "shell/UpdateInstall.h"
#include "shell/VideoArea.h"

#include <wx/accel.h>
#include <wx/app.h>
#include <wx/menu.h>
#include <wx/statusbr.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>

MainWindow* MainWindowHandle = nullptr;
wxStatusBar* StatusBarHandle = nullptr;
wxWindow* VideoWindowHandle = nullptr;

namespace {

constexpr int StatusPeriodMs = 250;
constexpr int SchedulerPeriodMs = 60000;
constexpr std::int64_t ScheduleEndLongestWaitSeconds = 3600;
constexpr int HideCursorDelayMs = 3000;
constexpr int CloseAgainDelayMs = 20;

ShutdownObserver& StoredShutdownObserver()
{
    static ShutdownObserver observer;
    return observer;
}

void SaveCurrentResumePosition()
{
    if (PlaybackStream != 0 && CurrentTrackIndex >= 0 && static_cast<size_t>(CurrentTrackIndex) < Playlist.size())
        SaveResumePosition(Playlist[static_cast<size_t>(CurrentTrackIndex)]);
}

struct ShutdownStep {
    const char* name;
    void (*run)(MainWindow& window);
};

// In this order: a stream still connecting stops waiting for its server first, so nothing
// after waits for it, and episode downloads stop with it, their partial files removed; nothing
// may save the settings before recording has stopped, and the audio library goes after the
// video player that may still be drawing.
constexpr ShutdownStep ShutdownSteps[] = {
    {"CancelUrlOpen", [](MainWindow&) { CancelUrlOpen(); }},
    {"StopYtdlpUpdate", [](MainWindow&) { StopYtdlpUpdate(); }},
    {"EpisodeDownloadManager::Shutdown", [](MainWindow&) { EpisodeDownloadManager::Instance().Shutdown(); }},
    {"StopTimers", [](MainWindow& window) { window.StopTimers(); }},
    {"RemoveTrayIcon", [](MainWindow&) { RemoveTrayIcon(); }},
    {"UnregisterGlobalHotkeys", [](MainWindow&) { UnregisterGlobalHotkeys(); }},
    {"StopRecording", [](MainWindow&) { StopRecording(); }},
    {"SaveResumePosition", [](MainWindow&) { SaveCurrentResumePosition(); }},
    {"SavePlaylistState", [](MainWindow&) { SavePlaylistState(); }},
    {"SaveSettings", [](MainWindow&) { SaveSettings(); }},
    {"SayIfSettingsUnsaved", [](MainWindow&) { SayIfSettingsUnsaved(); }},
    {"ClearVideoSearch", [](MainWindow&) { ClearVideoSearch(); }},
    {"DbClose", [](MainWindow&) { DbClose(); }},
    {"SpeakQueuedAsLastWords", [](MainWindow&) { SpeakQueuedAsLastWords(); }},
    {"VideoPlayer::Shutdown", [](MainWindow&) { VideoPlayer::Shutdown(); }},
    {"ShutdownAudioEngine", [](MainWindow&) { ShutdownAudioEngine(); }},
    {"ShutdownSpeechQueue", [](MainWindow&) { ShutdownSpeechQueue(); }},
    {"Quit", [](MainWindow&) { wxTheApp->ExitMainLoop(); }},
};

// Media keys are always registered and post the transport commands.
int MediaKeyCommand(int hotkeyId)
{
    switch (hotkeyId) {
    case HotkeyMediaPlayPause: return IDM_PLAY_PAUSE;
    case HotkeyMediaStop: return IDM_STOP;
    case HotkeyMediaPrevious: return IDM_PREV_TRACK;
    case HotkeyMediaNext: return IDM_NEXT_TRACK;
    default: return 0;
    }
}

int BindingCommand(int hotkeyId)
{
    for (const HotkeyBinding& binding : HotkeyBindings) {
        if (binding.id != hotkeyId)
            continue;
        if (binding.actionRow < 0 || static_cast<size_t>(binding.actionRow) >= HotkeyActions.size())
            return 0;
        return HotkeyActions[static_cast<size_t>(binding.actionRow)].command;
    }
    return 0;
}

void ShowVideoContextMenu(wxWindow* window)
{
    wxMenu menu;
    menu.Append(IDM_VIDEO_FULLSCREEN, wxString(Translate("Fullscreen\tF11")));
    menu.AppendSeparator();
    menu.Append(IDM_VIDEO_CYCLE_SUBTITLE, wxString(Translate("Cycle Subtitles")));
    menu.Append(IDM_VIDEO_LOAD_SUBTITLE, wxString(Translate("Load Subtitle File...")));
    menu.Append(IDM_VIDEO_CYCLE_AUDIO, wxString(Translate("Cycle Audio Track")));
    menu.Append(IDM_VIDEO_CYCLE_ASPECT, wxString(Translate("Cycle Aspect Ratio")));
    menu.AppendSeparator();
    menu.Append(IDM_VIDEO_SCREENSHOT, wxString(Translate("Take Screenshot")));
    window->PopupMenu(&menu);
}

} // namespace

std::uint32_t CurrentTick()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

wxWindow* GetOwnerWindow()
{
    if (wxWindow* active = wxGetActiveWindow())
        return wxGetTopLevelParent(active);
    return MainWindowHandle;
}

void SetShuffleMenuCheck(bool checked)
{
    if (MainWindowHandle == nullptr || MainWindowHandle->GetMenuBar() == nullptr)
        return;
    MainWindowHandle->GetMenuBar()->Check(IDM_SHUFFLE, checked);
}

void SetShutdownObserver(ShutdownObserver observer)
{
    StoredShutdownObserver() = std::move(observer);
}

namespace {

// The seek items' keys are the plain Left and Right arrows, which the menu cannot bind itself.
void ShowPlainArrowHints(wxMenuBar* bar)
{
    for (const AcceleratorData& key : MainAccelerators()) {
        const bool plain = key.flags == wxACCEL_NORMAL;
        const char* name = plain && key.keyCode == WXK_LEFT ? "Left" : plain && key.keyCode == WXK_RIGHT ? "Right" : nullptr;
        if (wxMenuItem* item = name != nullptr ? bar->FindItem(key.command) : nullptr)
            ShowKeyHint(item->GetMenuItem(), name);
    }
}

} // namespace

MainWindow::MainWindow()
    : wxFrame(nullptr, wxID_ANY, "Larkspindle", wxDefaultPosition, wxSize(500, 150))
    , statusTimer_(this, TIMER_STATUS)
    , handOverTimer_(this, TIMER_HANDOVER)
    , schedulerTimer_(this, TIMER_SCHEDULER)
    , scheduleEndTimer_(this, TIMER_SCHEDULE_END)
    , hideCursorTimer_(this, TIMER_HIDE_CURSOR)
    , closeAgainTimer_(this, TIMER_CLOSE_AGAIN)
{
    SetMenuBar(CreateMainMenuBar());
    GiveOpenMenusTheirKeys(GetMenuBar()->GetHandle());
    ShowPlainArrowHints(GetMenuBar());
    SetAcceleratorTable(CreateMainAcceleratorTable());

    Bind(wxEVT_CLOSE_WINDOW, &MainWindow::OnClose, this);
    Bind(wxEVT_MENU, &MainWindow::OnMenu, this);
    Bind(wxEVT_MENU_OPEN, &MainWindow::OnMenuOpen, this);
    Bind(wxEVT_TIMER, &MainWindow::OnTimer, this);
    Bind(wxEVT_IDLE, &MainWindow::OnIdle, this);
    Bind(wxEVT_SIZE, &MainWindow::OnSize, this);
    Bind(wxEVT_ICONIZE, &MainWindow::OnIconize, this);
    Bind(wxEVT_CHAR_HOOK, &MainWindow::OnCharHook, this);
    Bind(wxEVT_KEY_DOWN, &MainWindow::OnKeyDown, this);
    Bind(WM_SPEECH_PENDING, [](wxThreadEvent&) { DrainSpeechQueue(); });
    Bind(WM_META_CHANGED, [](wxThreadEvent&) {
        OnStreamMetaChanged();
        UpdateWindowTitle();
    });
    Bind(WM_URL_OPENED, [](wxThreadEvent& event) { FinishUrlOpen(event.GetInt()); });
    Bind(WM_TRAY_NOTIFY, &MainWindow::OnTrayNotify, this);
    Bind(WM_EPISODE_DOWNLOADED, [](wxThreadEvent& event) {
        EpisodeDownloadManager::Instance().OnJobFinished(
            event.GetInt(), static_cast<DownloadOutcome>(event.GetExtraLong()));
    });
    Bind(WM_UPDATE_CHECKED, &MainWindow::OnUpdateChecked, this);
    Bind(WM_UPDATE_DOWNLOADED, [](wxThreadEvent&) { InstallUpdate(); });
    Bind(WM_VIDEO_FAILED, [](wxThreadEvent&) { OnVideoLoadFailed(); });
    BindMouse(this);
    TrackModalDialogs();
}

MainWindow::~MainWindow()
{
    if (MainWindowHandle == this) {
        SetSpeechPendingNotifier({});
        RemoveWindowPort();
        MainWindowHandle = nullptr;
        StatusBarHandle = nullptr;
        VideoWindowHandle = nullptr;
    }
}

bool MainWindow::Start()
{
    MainWindowHandle = this;
    InstallWindowPort(MainWindowPort());
    SetSpeechPendingNotifier(PostSpeechPending);
    StatusBarHandle = ::CreateStatusBar(this);
    VideoWindowHandle = new wxWindow(this, wxID_ANY, wxPoint(0, 0), wxSize(100, 100));
    VideoWindowHandle->SetBackgroundColour(*wxBLACK);
    VideoWindowHandle->Hide();
    BindMouse(VideoWindowHandle);
    // The window has no child that takes the focus; without it GTK gives keys to no wx window and
    // only the menu hints would act, not the accelerator table.
    SetCanFocus(true);
    NameFocusHolders();
    ReadDialogsAsDialogs();
    if (!InitAudioEngine())
        return false;
    DbOpen();
    ResetEffectParamValues();
    LoadEffectSettings();
    LoadSavedImpulseResponse();
    InitSpeechQueue();
    RegisterGlobalHotkeys();
    SetShuffleMenuCheck(Shuffle);
    TranslateMenu(GetMenuBar());
    statusTimer_.Start(StatusPeriodMs);
    schedulerTimer_.Start(SchedulerPeriodMs);
    creationTick_ = CurrentTick();
    PlayCommandLineItems();
    FinishApiKeyLookup();
    UpdateStatusBar();
    ScheduleStartupUpdateCheck();
    return true;
}

// With LoadFolder on, a single command-line file is played within its folder.
void MainWindow::PlayCommandLineItems()
{
    if (Playlist.empty())
        return;
    int index = 0;
    if (LoadFolder && Playlist.size() == 1)
        index = LoadFolderOfFile(std::wstring(Playlist.front()), Playlist);
    PlayTrackAt(index, true);
}

// The frame's own client area holds the keyboard focus; the video area stands in its place while
// video shows. Named for what they are, once: named by the caption, the screen reader read the
// caption again after the frame's own at each change of item and each return to the window.
void MainWindow::NameFocusHolders()
{
    const std::string name = TranslateUtf8("Player");
    SetAccessibleName(m_wxwindow, name);
    if (VideoWindowHandle != nullptr)
        SetAccessibleName(VideoWindowHandle->GetHandle(), name);
}

void MainWindow::MarkReachable()
{
    creationTick_ = CurrentTick();
}

void MainWindow::StartHandOverTimer(int milliseconds)
{
    handOverTimer_.StartOnce(milliseconds);
}

void MainWindow::ArmScheduleEndTimer()
{
    const std::optional<std::int64_t> end = ScheduledEventEnd();
    if (!end) {
        scheduleEndTimer_.Stop();
        return;
    }
    // An end skipped while the track changed is tried again a second later.
    const std::int64_t seconds = std::clamp<std::int64_t>(*end - std::time(nullptr), 1, ScheduleEndLongestWaitSeconds);
    scheduleEndTimer_.StartOnce(static_cast<int>(seconds * 1000));
}

void MainWindow::StopTimers()
{
    statusTimer_.Stop();
    schedulerTimer_.Stop();
    scheduleEndTimer_.Stop();
}

void MainWindow::OnGlobalHotkey(int hotkeyId)
{
    int command = MediaKeyCommand(hotkeyId);
    if (command == 0)
        command = BindingCommand(hotkeyId);
    if (command != 0)
        PostMainWindowCommand(command);
}

void MainWindow::RunShutdown()
{
    for (const ShutdownStep& step : ShutdownSteps) {
        if (StoredShutdownObserver())
            StoredShutdownObserver()(step.name);
        step.run(*this);
    }
}

// Every way of quitting closes the window: the shut-down runs once, then the frame goes. A close
// that arrives while menus are shown or modal dialogs run (an ending signal, the tray's Exit, an
// update's restart) closes the menus and ends the dialogs one by one first and comes back each
// time: destroying the frame would delete dialogs that live on the stack of their ShowModal, and
// a popup menu's loop would keep the program running after its shut-down.
void MainWindow::OnClose(wxCloseEvent&)
{
    // A timer, not CallAfter: the pending events are handled in one go, so a close queued from
    // there would come back before the ended menu's or dialog's loop could return.
    if (CloseShownMenus() || EndInnermostModalDialog()) {
        closeAgainTimer_.StartOnce(CloseAgainDelayMs);
        return;
    }
    if (!shutDown_) {
        shutDown_ = true;
        RunShutdown();
    }
    Destroy();
}

void MainWindow::OnMenu(wxCommandEvent& event)
{
    DispatchCommand(event.GetId(), event.GetExtraLong());
}

// Only a drop-down of the bar itself: the recent-files submenu is refilled before it can open, never
// while it opens.
void MainWindow::OnMenuOpen(wxMenuEvent& event)
{
    const wxMenu* menu = event.GetMenu();
    if (menu != nullptr && menu->GetParent() == nullptr && menu->GetMenuBar() == GetMenuBar())
        RebuildRecentMenu(GetMenuBar());
    event.Skip();
}

void MainWindow::OnTimer(wxTimerEvent& event)
{
    switch (event.GetId()) {
    case TIMER_STATUS: OnStatusTimer(); break;
    case TIMER_HANDOVER: OnHandOverTimer(); break;
    case TIMER_SCHEDULER:
        FireDueScheduledEvents(std::time(nullptr));
        ArmScheduleEndTimer();
        break;
    case TIMER_SCHEDULE_END:
        scheduleEndTimer_.Stop();
        EndScheduledEventIfDue(std::time(nullptr));
        ArmScheduleEndTimer();
        break;
    case TIMER_HIDE_CURSOR: OnHideCursorTimer(); break;
    case TIMER_CLOSE_AGAIN: Close(true); break;
    default: break;
    }
}

// With nothing that moves on its own the timer stops, so an idle window does not wake four times a
// second; whatever else changes the bar is something the window handled, after which it idles.
void MainWindow::OnStatusTimer()
{
    UpdateStatusBar();
    if (!StatusBarChangesByItself())
        statusTimer_.Stop();
}

void MainWindow::OnIdle(wxIdleEvent& event)
{
    if (!statusTimer_.IsRunning() && !shutDown_) {
        UpdateStatusBar();
        if (StatusBarChangesByItself())
            statusTimer_.Start(StatusPeriodMs);
    }
    event.Skip();
}

// The frame's client area leaves out the status bar while it is shown, so in fullscreen the video
// fills the whole window.
void MainWindow::OnSize(wxSizeEvent&)
{
    if (VideoWindowHandle == nullptr)
        return;
    const wxSize client = GetClientSize();
    VideoWindowHandle->SetSize(0, 0, client.GetWidth(), client.GetHeight());
    VideoWindowHandle->Refresh();
}

void MainWindow::OnIconize(wxIconizeEvent& event)
{
    if (event.IsIconized() && MinimizeToTray)
        HideToTray(this);
    event.Skip();
}

// The table binds digits and punctuation by the physical key; the accelerator table sees what the
// keyboard layout made of them, so a key that did not arrive as its table key is looked up once
// more as each key it stands for.
void MainWindow::OnCharHook(wxKeyEvent& event)
{
    for (int key : TableKeysOfHardwareKey(event.GetRawKeyFlags())) {
        if (event.GetKeyCode() == key)
            break;
        wxKeyEvent asTableKey(event);
        asTableKey.m_keyCode = key;
        const int command = GetAcceleratorTable()->GetCommand(asTableKey);
        if (command != -1) {
            DispatchCommand(command);
            return;
        }
    }
    event.Skip();
}

void MainWindow::OnKeyDown(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_F11 && VideoShown) {
        PostMainWindowCommand(IDM_VIDEO_FULLSCREEN);
        return;
    }
    if (event.GetKeyCode() == WXK_ESCAPE && FullscreenActive) {
        PostMainWindowCommand(IDM_VIDEO_FULLSCREEN);
        return;
    }
    event.Skip();
}

void MainWindow::BindMouse(wxWindow* window)
{
    window->Bind(wxEVT_MOTION, &MainWindow::OnMouseMove, this);
    window->Bind(wxEVT_LEFT_DCLICK, &MainWindow::OnLeftDoubleClick, this);
    window->Bind(wxEVT_RIGHT_UP, &MainWindow::OnRightUp, this);
}

void MainWindow::OnMouseMove(wxMouseEvent& event)
{
    if (FullscreenActive) {
        SetCursor(wxNullCursor);
        if (VideoWindowHandle != nullptr)
            VideoWindowHandle->SetCursor(wxNullCursor);
        hideCursorTimer_.StartOnce(HideCursorDelayMs);
    }
    event.Skip();
}

void MainWindow::OnHideCursorTimer()
{
    hideCursorTimer_.Stop();
    if (!FullscreenActive || !GetScreenRect().Contains(wxGetMousePosition()))
        return;
    const wxCursor blank(wxCURSOR_BLANK);
    SetCursor(blank);
    if (VideoWindowHandle != nullptr)
        VideoWindowHandle->SetCursor(blank);
}

void MainWindow::OnLeftDoubleClick(wxMouseEvent& event)
{
    if (VideoShown)
        PostMainWindowCommand(IDM_VIDEO_FULLSCREEN);
    else
        event.Skip();
}

void MainWindow::OnRightUp(wxMouseEvent& event)
{
    if (VideoShown)
        ShowVideoContextMenu(this);
    else
        event.Skip();
}

void MainWindow::OnUpdateChecked(wxThreadEvent& event)
{
    const auto result = event.GetPayload<std::shared_ptr<UpdateCheckResult>>();
    if (result)
        ShowUpdateResult(this, *result, result->silent);
}

void MainWindow::OnTrayNotify(wxThreadEvent& event)
{
    if (event.GetInt() == TrayLeftDoubleClick)
        RestoreWindow(this);
    else if (event.GetInt() == TrayRightUp)
        ShowTrayMenu(this);
}
