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

std::vector<std::wstring> Arguments(int argc, char** argv)
{
    std::vector<std::wstring> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(i == 0 ? Utf8ToWide(argv[i]) : AbsoluteArgument(argv[i]));
    return arguments;
}

// The arguments after the program's own that name a file or a folder, in order.
std::vector<std::wstring> ExistingPaths(const std::vector<std::wstring>& arguments)
{
    std::vector<std::wstring> paths;
    for (size_t i = 1; i < arguments.size(); ++i) {
        struct stat info {};
        if (stat(WideToUtf8(arguments[i]).c_str(), &info) == 0)
            paths.push_back(arguments[i]);
    }
    return paths;
}

// Only this key is read before the full settings, from the file the settings-path rule chooses.
bool MultipleInstancesAllowed()
{
    ResolveSettingsPath();
    return ReadSettingInt(L"Playback", L"AllowMultipleInstances", 0) != 0;
}

// True when a running instance took the paths; a start without paths hands nothing over.
bool HandedOverToRunningInstance(const std::vector<std::wstring>& arguments)
{
    const bool allowMultiple = MultipleInstancesAllowed();
    const std::vector<std::wstring> paths = ExistingPaths(arguments);
    if (AcquireInstanceLock())
        return false;
    if (allowMultiple && paths.empty())
        return false;
    return SendHandOverPaths(paths);
}

void StartUpBeforeWindow(const std::vector<std::wstring>& arguments)
{
    RegisterTranslations();
    // Taken before the settings start a keyring lookup on a thread of its own.
    const char* failedUpdate = TakeFailedUpdateReason();
    LoadSettings(KeyLookup::Deferred);
    if (failedUpdate != nullptr)
        AddProgramNotice(failedUpdate);
    StartPartialDownloadCleanup(DownloadsPath);
    if (RegisterFileTypes)
        RegisterAllFileTypes();
    LoadHotkeys();
    ClearVideoSearch();
    CollectCommandLineFiles(arguments);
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
        auto state = std::make_shared<std::atomic<int>>(Waiting);
        auto handled = std::make_shared<std::promise<void>>();
        std::future<void> done = handled->get_future();
        wxTheApp->CallAfter([dwData, path = std::move(path), state, handled] {
            int waiting = Waiting;
            if (state->compare_exchange_strong(waiting, Taken))
                OnCopyDataHandOver(dwData, path);
            handled->set_value();
        });
        done.wait_for(std::chrono::seconds(4));
        int waiting = Waiting;
        return !state->compare_exchange_strong(waiting, Dropped);
    }, [] { wxTheApp->CallAfter([] { OnStartWithoutFiles(); }); });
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

} // namespace

wxIMPLEMENT_APP_NO_MAIN(wxApp);

int main(int argc, char** argv)
{
    // Global hotkeys and video embedding need X11, also under a Wayland session.
    setenv("GDK_BACKEND", "x11", 1);
    // SDL would take SIGINT and SIGTERM for its own quit event, which nothing here reads; the
    // signals close the main window instead (RouteShutdownSignals).
    setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);
    const std::vector<std::wstring> arguments = Arguments(argc, argv);
    WatchSettingsFile();
    if (HandedOverToRunningInstance(arguments))
        return 0;
    StartUpBeforeWindow(arguments);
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
