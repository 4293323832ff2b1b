#include "shell/HandOver.h"

#include "core/AppSettings.h"
#include "platform/system/TextHelpers.h"
#include "playback/FolderScan.h"
#include "playback/Playlist.h"
#include "playback/PlaylistFiles.h"
#include "playback/PlayTrack.h"
#include "shell/MainWindow.h"
#include "shell/TrayIcon.h"

#include <sys/stat.h>

#include <utility>


std::vector<std::wstring> PendingOpenList;

namespace {

// Paths that later starts hand over within this time after the window opened join the list that
// the command line started with, instead of replacing it.
constexpr std::uint32_t BatchDelayMs = 300;

// A file or a folder alike.
bool PathExists(const std::wstring& path)
{
    struct stat info {};
    return !path.empty() && stat(WideToUtf8(path).c_str(), &info) == 0;
}

void BringMainWindowToFront()
{
    if (!MainWindowHandle->IsShown()) {
        RestoreWindow(MainWindowHandle);
        return;
    }
    if (MainWindowHandle->IsIconized())
        MainWindowHandle->Iconize(false);
    MainWindowHandle->Raise();
}

} // namespace

void CollectCommandLineFiles(const std::vector<std::wstring>& arguments)
{
    for (size_t i = 1; i < arguments.size(); ++i) {
        if (PathExists(arguments[i]))
            AppendPathOrPlaylistEntries(arguments[i], Playlist);
    }
}

void OnCopyDataHandOver(std::uint64_t dwData, const std::wstring& path, std::uint32_t arrivedTick)
{
    if ((dwData != 1 && dwData != 2) || MainWindowHandle == nullptr || !PathExists(path))
        return;
    const std::uint32_t elapsed = arrivedTick - MainWindowHandle->CreationTick();
    if (DisableBatchDelay || elapsed >= BatchDelayMs || Playlist.empty()) {
        AppendPathOrPlaylistEntries(path, PendingOpenList);
        MainWindowHandle->StartHandOverTimer(DisableBatchDelay ? 0 : static_cast<int>(BatchDelayMs));
        return;
    }
    AppendPathOrPlaylistEntries(path, Playlist);
}

void OnHandOverTimer()
{
    if (PendingOpenList.empty())
        return;
    LeaveCurrentTrack();
    int index = 0;
    if (LoadFolder && PendingOpenList.size() == 1)
        index = LoadFolderOfFile(PendingOpenList.front(), Playlist);
    else
        Playlist = std::move(PendingOpenList);
    PendingOpenList.clear();
    PlayTrackAt(index, true);
    if (BringToFront && MainWindowHandle != nullptr)
        BringMainWindowToFront();
}

void OnStartWithoutFiles()
{
    if (MainWindowHandle != nullptr)
        BringMainWindowToFront();
}
