#pragma once
// The main window: it starts the other subsystems when it opens and shuts them down when it
// closes, runs the program's timers, receives the notifications of other threads and hands every
// command to the dispatcher. Everything here belongs to the user-interface thread.
#include <cstdint>
#include <functional>

#include <wx/frame.h>
#include <wx/timer.h>

class wxStatusBar;

inline constexpr int TIMER_STATUS = 400;
inline constexpr int TIMER_HANDOVER = 401;
inline constexpr int TIMER_SCHEDULER = 402;
inline constexpr int TIMER_SCHEDULE_END = 403;
inline constexpr int TIMER_CLOSE_AGAIN = 404;
inline constexpr int TIMER_HIDE_CURSOR = 410;

class MainWindow : public wxFrame {
public:
    // The frame with its menu bar and accelerator keys; nothing is started yet.
    MainWindow();
    ~MainWindow() override;

    // The start-up sequence. False when the audio library cannot be set up: the window must then
    // be destroyed and the program ends.
    bool Start();

    // The milliseconds tick taken at start-up, and again once later starts can reach the window;
    // compared with wrap-around arithmetic.
    std::uint32_t CreationTick() const { return creationTick_; }
    // Later starts reach the window from now on: the batch delay of their hand-overs counts from
    // here, since a start at the same moment waited for this.
    void MarkReachable();

    void StartHandOverTimer(int milliseconds);
    // (Re)arms the end timer for the running scheduled event's end, at most an hour ahead, so
    // that no end lies beyond a timer interval; stopped when none runs.
    void ArmScheduleEndTimer();

    // Stops the timers that run for the window's whole life and the scheduler's end timer.
    void StopTimers();

    // A global hotkey arrived: the media keys and the user's bindings become posted commands.
    void OnGlobalHotkey(int hotkeyId);

    // Names the areas that hold the keyboard focus for the screen reader, in the language of now.
    void NameFocusHolders();

    // Whether the status bar's timer runs: only while the bar changes by itself.
    bool StatusTimerRunning() const { return statusTimer_.IsRunning(); }

private:
    void RunShutdown();

    void OnClose(wxCloseEvent& event);
    void OnMenu(wxCommandEvent& event);
    void OnMenuOpen(wxMenuEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnStatusTimer();
    void OnSize(wxSizeEvent& event);
    void OnIconize(wxIconizeEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnLeftDoubleClick(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnHideCursorTimer();
    void OnUpdateChecked(wxThreadEvent& event);
    void OnTrayNotify(wxThreadEvent& event);
    void BindMouse(wxWindow* window);
    void PlayCommandLineItems();

    wxTimer statusTimer_;
    wxTimer handOverTimer_;
    wxTimer schedulerTimer_;
    wxTimer scheduleEndTimer_;
    wxTimer hideCursorTimer_;
    wxTimer closeAgainTimer_; // a close that waits for modal dialogs to return
    std::uint32_t creationTick_ = 0;
    bool shutDown_ = false;
};

// Set when the main window is made, cleared when it is gone.
extern MainWindow* MainWindowHandle;
extern wxStatusBar* StatusBarHandle;
extern wxWindow* VideoWindowHandle; // the child in which video is drawn

// The owner for message boxes: the active top-level window, else the main window.
wxWindow* GetOwnerWindow();

// Sets the check mark of the Shuffle menu item.
void SetShuffleMenuCheck(bool checked);

// The milliseconds tick of the hand-over batch (the system's steady clock, wrapping).
std::uint32_t CurrentTick();

// Told of every shut-down step as it begins, by name; an empty function removes the observer.
using ShutdownObserver = std::function<void(const char* step)>;
void SetShutdownObserver(ShutdownObserver observer);
