// The program's entry: decide whether this start hands its paths to the running instance and
// ends, or becomes the running instance with its main window.
#include "core/AppSettings.h"
#include "core/ProgramNotices.h"
#include "core/SettingsStore.h"
#include "core/Translation.h"
#include "online/PartialDownloads.h"
#include "online/UpdateInstaller.h"
#include "online/VideoSearch.h"
#include "platform/audio/AudioStartAhead.h"
#include "platform/system/ProgramFolders.h"
#include "platform/system/ShutdownSignals.h"
#include "platform/system/SingleInstance.h"
#include "platform/system/TextHelpers.h"
#include "playback/PlaybackState.h"
#include "playback/MediaOpen.h"
#include "playback/Playlist.h"
#include "shell/FileTypes.h"
#include "shell/GlobalHotkeys.h"
#include "shell/HandOver.h"
#include "shell/MainWindow.h"
#include "shell/MessageBox.h"
#include "shell/TranslateWindow.h"

#include <wx/app.h>
#include <wx/init.h>
#include <wx/uilocale.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace {

// A relative path means the folder this start runs in: made absolute here, before a hand-over
// carries it to an instance that runs elsewhere, and before it is saved in the playlist, the
// recent files and the resume keys.
std::wstring AbsoluteArgument(const char* argument)
{
    std::error_code failed;
    const std::filesystem::path absolute = std::filesystem::absolute(argument, failed);
    if (failed || *argument == '\0')
        return Utf8ToWide(argument);
    return Utf8ToWide(absolute.lexically_normal().string());
}

// The arguments after the program's own that name a file or a folder, in order and made
// absolute. A name that is not UTF-8 (an old archive's, a network drive's) cannot be carried in
// the wide paths the program keeps: it comes with U+FFFD for its bad bytes, so that the instance
// that takes the paths, this one or the running one, says that file was left out and why.
std::vector<std::wstring> ExistingPaths(int argc, char** argv)
{
    std::vector<std::wstring> paths;
    for (int i = 1; i < argc; ++i) {
        struct stat info {};
        if (stat(argv[i], &info) == 0)
            paths.push_back(AbsoluteArgument(argv[i]));
    }
    return paths;
}

// Only this key is read before the full settings, from the file the settings-path rule chooses.
bool MultipleInstancesAllowed()
{
    ResolveSettingsPath();
    return ReadSettingInt(L"Playback", L"AllowMultipleInstances", 0) != 0;
}

enum class StartKind { HandedOver, Instance, Unanswered };

// Long enough for a first start on a busy machine to come up to its hand-over channel.
constexpr auto ChannelWait = std::chrono::seconds(15);

// Whether a running instance took the paths, or this start runs the window; a start without paths
// hands nothing over. With one instance allowed, a start whose paths nobody takes never becomes a
// second player: both would write one settings file and one library as they end.
StartKind DecideStart(const std::vector<std::wstring>& paths)
{
    const bool allowMultiple = MultipleInstancesAllowed();
    if (AcquireInstanceLock() || (allowMultiple && paths.empty()))
        return StartKind::Instance;
    switch (HandOverOnceListening(paths, ChannelWait)) {
    case LaterStart::HandedOver: return StartKind::HandedOver;
    case LaterStart::Instance: return StartKind::Instance;
    case LaterStart::Unanswered: break;
    }
    return allowMultiple ? StartKind::Instance : StartKind::Unanswered;
}

void StartUpBeforeWindow(const std::vector<std::wstring>& paths)
{
    // An update killed part-way is undone before anything reads the program's files.
    if (const char* interruptedUpdate = PutBackInterruptedUpdate(WideToUtf8(ProgramDirectory())))
        AddProgramNotice(interruptedUpdate);
    RegisterTranslations();
    // Taken before the settings start a keyring lookup on a thread of its own.
    const char* failedUpdate = TakeFailedUpdateReason();
    LoadSettings(KeyLookup::Deferred);
    RemoveStaleSettingsCopies(WideToUtf8(SettingsPath));
    if (failedUpdate != nullptr)
        AddProgramNotice(failedUpdate);
    StartPartialDownloadCleanup(DownloadsPath);
    if (RegisterFileTypes)
        RegisterAllFileTypes();
    LoadHotkeys();
    ClearVideoSearch();
    CollectCommandLineFiles(paths);
}

void ShowStartError(const char* key)
{
    ShowMessageBox(nullptr, Translate(key), L"Larkspindle", wxOK | wxICON_ERROR);
}

// The listener's callback runs on its own thread. It answers a record only once the
// user-interface thread has handled it, so a later start's records keep their order and the start
// ends after its last path was taken. The sender gives up after 5 s; the wait here ends before
// that, and a record the window did not take by then (it is ending, or busy) is dropped here and
// left unanswered, so that the later start opens it itself.
void ListenForHandOvers()
{
    StartHandOverListener([](std::uint64_t dwData, std::wstring path) {
        enum { Waiting, Taken, Dropped };
        const std::uint32_t arrived = CurrentTick();
        auto state = std::make_shared<std::atomic<int>>(Waiting);
        auto handled = std::make_shared<std::promise<void>>();
        std::future<void> done = handled->get_future();
        wxTheApp->CallAfter([dwData, path = std::move(path), arrived, state, handled] {
            int waiting = Waiting;
            if (state->compare_exchange_strong(waiting, Taken))
                OnCopyDataHandOver(dwData, path, arrived);
            handled->set_value();
        });
        done.wait_for(std::chrono::seconds(4));
        int waiting = Waiting;
        return !state->compare_exchange_strong(waiting, Dropped);
    }, [] { wxTheApp->CallAfter([] { OnStartWithoutFiles(); }); },
        [] { wxTheApp->CallAfter([] { OnHandOverStartEnded(); }); });
}

int RunMainWindow()
{
    auto* window = new MainWindow;
    if (!window->Start()) {
        window->Destroy();
        ShowStartError("Failed to create window.");
        return 1;
    }
    TranslateMenu(window->GetMenuBar());
    window->Show();
    // What the start found wrong with the program's own files, once the window is up to own it.
    wxTheApp->CallAfter([] { ShowProgramNotices(); });
    RouteShutdownSignals([] {
        CancelUrlOpen();
        if (MainWindowHandle != nullptr)
            MainWindowHandle->Close();
    });
    window->MarkReachable();
    SayEmptyCommandLineFolders();
    ListenForHandOvers();
    if (Playlist.empty())
        LoadPlaylistState();
    const int exitCode = wxTheApp->OnRun();
    StopHandOverListener();
    return exitCode;
}

// Nothing here draws with GL (libmpv makes its own window for video), yet GDK would load the
// whole GL stack at start to choose its visuals. It reads the switch once, as the toolkit starts;
// the programs started later (the desktop's opener, yt-dlp) must not inherit it.
bool StartToolkitWithoutGl(int& argc, char** argv)
{
    const bool userChoice = std::getenv("GDK_GL") != nullptr;
    if (!userChoice)
        setenv("GDK_GL", "disable", 1);
    const bool started = wxEntryStart(argc, argv);
    if (!userChoice)
        unsetenv("GDK_GL");
    return started;
}

// The box in the language of the settings; the exit code of this start.
int SayRunningInstanceDoesNotAnswer(int& argc, char** argv)
{
    RegisterTranslations();
    LoadLanguage();
    if (!StartToolkitWithoutGl(argc, argv)) {
        std::fputs("larkspindle: cannot open the display\n", stderr);
        return 1;
    }
    ShowStartError("Larkspindle is already running but does not answer. Wait a moment and try again, or end the "
                   "running Larkspindle.");
    wxEntryCleanup();
    return 1;
}

} // namespace

wxIMPLEMENT_APP_NO_MAIN(wxApp);

int main(int argc, char** argv)
{
    // Global hotkeys and video embedding need X11, also under a Wayland session.
    setenv("GDK_BACKEND", "x11", 1);
    // SDL would take SIGINT and SIGTERM for its own quit event, which nothing here reads; the
    // signals close the main window instead (RouteShutdownSignals).
    setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);
    const std::vector<std::wstring> paths = ExistingPaths(argc, argv);
    WatchSettingsFile();
    const StartKind start = DecideStart(paths);
    if (start == StartKind::HandedOver)
        return 0;
    if (start == StartKind::Unanswered)
        return SayRunningInstanceDoesNotAnswer(argc, argv);
    StartUpBeforeWindow(paths);
    if (!StartToolkitWithoutGl(argc, argv)) {
        std::fputs("larkspindle: cannot open the display\n", stderr);
        return 1;
    }
    // Only once the toolkit has started: it adds variables to the environment, which may move the
    // table that the audio thread reads meanwhile.
    AudioStartAhead audioStart;
    // GTK set the user's locale, but the toolkit's own controls (the date picker) follow theirs,
    // which stays C until asked: dates then read in the system's order. Numbers in files and mpv
    // commands need the C form.
    wxUILocale::UseDefault();
    std::setlocale(LC_NUMERIC, "C");
    const int exitCode = RunMainWindow();
    wxEntryCleanup();
    return exitCode;
}
