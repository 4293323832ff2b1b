#include "shell/HandOver.h"

#include "core/AppSettings.h"
#include "core/ProgramNotices.h"
#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "playback/FolderScan.h"
#include "playback/PathExpansion.h"
#include "playback/Playlist.h"
#include "playback/PlayTrack.h"
#include "shell/MainWindow.h"
#include "shell/TrayIcon.h"

#include <utility>


std::vector<std::wstring> PendingOpenList;

namespace {

// Paths that later starts hand over within this time after the window opened join the list that
// the command line started with, instead of replacing it.
constexpr std::uint32_t BatchDelayMs = 300;

// Where a handed-over path's items go, decided when it arrives; the end of a later start rides
// in the same queue, so that it comes after that start's paths.
enum HandOverTag : std::uint64_t { JoinsStartList = 1, JoinsBatch = 2, StartEnded = 3 };

// What one start (this one's command line, or a later start's records) left out or found empty.
// User-interface thread.
struct StartOutcome {
    std::vector<std::wstring> namesLeftOut;
    bool emptyFolder = false;
    bool brought = false; // some path brought an item
};

StartOutcome CommandLine;
StartOutcome HandedOverStart;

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

void TakeInto(ExpandedPath& result, std::vector<std::wstring>& list, StartOutcome& outcome)
{
    switch (result.found) {
    case PathFound::Items:
        outcome.brought = true;
        list.insert(list.end(), std::make_move_iterator(result.items.begin()), std::make_move_iterator(result.items.end()));
        break;
    case PathFound::EmptyFolder: outcome.emptyFolder = true; break;
    case PathFound::UnreadableName: outcome.namesLeftOut.push_back(std::move(result.path)); break;
    case PathFound::Missing: break;
    }
}

// Add Folder's words for a folder without files; said only when nothing else came, as nothing
// then plays.
void SayEmptyFolders(const StartOutcome& outcome)
{
    if (outcome.emptyFolder && !outcome.brought)
        Speak(TranslateUtf8("No audio files found"), true);
}

void SayWhatTheStartLeftOut(StartOutcome& outcome)
{
    SayNamesLeftOut(outcome.namesLeftOut);
    SayEmptyFolders(outcome);
    outcome = {};
}

int BatchDelay()
{
    return DisableBatchDelay ? 0 : static_cast<int>(BatchDelayMs);
}

} // namespace

void CollectCommandLineFiles(const std::vector<std::wstring>& paths)
{
    for (const std::wstring& path : paths) {
        ExpandedPath result = ExpandPath(path);
        TakeInto(result, Playlist, CommandLine);
    }
    SayNamesLeftOut(CommandLine.namesLeftOut);
}

void SayEmptyCommandLineFolders()
{
    SayEmptyFolders(CommandLine);
}

void SayNamesLeftOut(const std::vector<std::wstring>& names)
{
    if (names.size() == 1) {
        AddProgramNotice("A file was left out because its name is not valid UTF-8: %s\n\nRename the file to play it.",
            names.front());
        return;
    }
    if (names.empty())
        return;
    std::wstring list;
    for (const std::wstring& name : names)
        list += (list.empty() ? L"" : L"\n") + name;
    AddProgramNotice("These files were left out because their names are not valid UTF-8:\n%s\n\nRename the files to "
                     "play them.",
        list);
}

void OnCopyDataHandOver(std::uint64_t dwData, const std::wstring& path, std::uint32_t arrivedTick)
{
    if ((dwData != 1 && dwData != 2) || MainWindowHandle == nullptr)
        return;
    const std::uint32_t elapsed = arrivedTick - MainWindowHandle->CreationTick();
    const bool joins = !DisableBatchDelay && elapsed < BatchDelayMs && !Playlist.empty();
    ExpandPathLater(path, joins ? JoinsStartList : JoinsBatch);
}

void OnHandOverStartEnded()
{
    ExpandPathLater({}, StartEnded);
}

void OnPathsExpanded()
{
    if (MainWindowHandle == nullptr)
        return;
    for (ExpandedPath& result : TakeExpandedPaths()) {
        if (result.tag == StartEnded)
            SayWhatTheStartLeftOut(HandedOverStart);
        else
            TakeInto(result, result.tag == JoinsStartList ? Playlist : PendingOpenList, HandedOverStart);
    }
    // Every path worked out restarts the wait, as each arrival did when paths were taken at once.
    if (!PendingOpenList.empty())
        MainWindowHandle->StartHandOverTimer(BatchDelay());
}

void OnHandOverTimer()
{
    if (PendingOpenList.empty() || PathExpansionPending())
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
