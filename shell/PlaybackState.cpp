/*
 * Saves and restores what outlives a run. The playlist and its current item go to the "State" and
 * "Playlist" sections of the settings, resume positions of long items go to the database by path,
 * and the recent-files submenu is rebuilt from RecentFileList. LoadPlaylistState and
 * SavePlaylistState both depend on RememberState. SavedResumePosition and SaveResumePosition both
 * go through LongItemProcessor, so the same length rule decides both reading and writing.
 */
#include "shell/PlaybackState.h"

#include "platform/system/NumberText.h"
#include "platform/system/TextHelpers.h"
#include "playback/MediaOpen.h"
#include "playback/TempoProcessor.h"
#include "playback/Transport.h"
#include "playback/Playlist.h"
#include "resources/CommandIds.h"
#include "resources/MainMenu.h"
#include "shell/AppSettings.h"
#include "shell/Database.h"
#include "shell/RecentFiles.h"
#include "shell/SettingsStore.h"
#include "shell/Translation.h"

#include <wx/menu.h>

#include <algorithm>

namespace {

// Recent-files menu labels are cut to this many characters.
constexpr size_t MaxRecentLabel = 269;
// Playlist entries and the last file are read with at most this many characters, and the saved
// position with at most MaxPositionText.
constexpr size_t MaxPlaylistEntry = 2047;
constexpr size_t MaxPositionText = 31;

bool CurrentTrackInPlaylist()
{
    return CurrentTrackIndex >= 0 && static_cast<size_t>(CurrentTrackIndex) < Playlist.size();
}

void WriteRememberedPlaylist()
{
    WriteSettingInt(L"State", L"TrackCount", static_cast<int>(Playlist.size()));
    // Entries go under the keys Track0, Track1 and so on, which RestoreSavedPlaylist reads back up
    // to TrackCount.
    for (size_t n = 0; n < Playlist.size(); ++n)
        WriteSettingText(L"Playlist", L"Track" + FormatInt(static_cast<long long>(n)), Playlist[n]);
    WriteSettingInt(L"State", L"CurrentTrack", CurrentTrackIndex);
    if (CurrentTrackInPlaylist()) {
        WriteSettingText(L"State", L"LastFile", Playlist[static_cast<size_t>(CurrentTrackIndex)]);
        // The position is written with two decimal places and read back by LoadPlaylistState.
        WriteSettingText(L"State", L"LastPosition", FormatFixed(GetPlaybackPosition(), 2));
    } else {
        // With no valid current item, LastFile is blanked and the position reset to 0.
        WriteSettingText(L"State", L"LastFile", L"");
        WriteSettingText(L"State", L"LastPosition", L"0");
    }
}

// The processor of the open item when resume positions apply to it: remembering is on, it has
// a working stream and it lasts at least RememberPosMinutes.
TempoProcessor* LongItemProcessor()
{
    if (RememberPosMinutes <= 0 || PlaybackStream == 0)
        return nullptr;
    TempoProcessor* processor = CurrentTempoProcessor();
    if (processor == nullptr || !processor->IsActive())
        return nullptr;
    // With RememberPosMinutes at 10, an item of 599 seconds gets no resume position and one of 600
    // seconds does.
    return processor->GetLengthSeconds() >= RememberPosMinutes * 60.0 ? processor : nullptr;
}

// The saved list, or the last file alone when no list was saved; the item to open goes to
// CurrentTrackIndex. False when there is nothing to restore.
bool RestoreSavedPlaylist()
{
    const int trackCount = ReadSettingInt(L"State", L"TrackCount", 0);
    int currentTrack = ReadSettingInt(L"State", L"CurrentTrack", 0);
    Playlist.clear();
    for (int i = 0; i < trackCount; ++i) {
        std::wstring entry = ReadSettingText(L"Playlist", L"Track" + FormatInt(i), L"", MaxPlaylistEntry);
        // Empty entries are skipped: with TrackCount 3 and Track1 empty, the list holds two items
        // and the later indexes move down by one.
        if (!entry.empty())
            Playlist.push_back(std::move(entry));
    }
    if (!Playlist.empty()) {
        // A negative stored index, or one past the restored list, falls back to item 0.
        if (currentTrack < 0 || static_cast<size_t>(currentTrack) >= Playlist.size())
            currentTrack = 0;
        CurrentTrackIndex = currentTrack;
        return true;
    }
    // Tried only when no list entry survived.
    std::wstring lastFile = ReadSettingText(L"State", L"LastFile", L"", MaxPlaylistEntry);
    if (lastFile.empty())
        return false;
    Playlist.assign(1, std::move(lastFile));
    CurrentTrackIndex = 0;
    return true;
}

// The submenu is found by its label in whichever language the menu was translated to.
wxMenu* RecentFilesSubmenu(wxMenuBar* menuBar)
{
    if (menuBar == nullptr || menuBar->GetMenuCount() == 0)
        return nullptr;
    const wxString label = Translate(RecentFilesMenuText);
    for (wxMenuItem* item : menuBar->GetMenu(0)->GetMenuItems()) {
        // Only the first menu of the bar is searched, and only the first 63 characters of each
        // label are compared.
        if (item->GetSubMenu() != nullptr && item->GetItemLabel().Left(63) == label.Left(63))
            return item->GetSubMenu();
    }
    return nullptr;
}

} // namespace

void LoadPlaylistState()
{
    // Nothing is restored when remembering is off or there is nothing saved.
    if (!RememberState || !RestoreSavedPlaylist())
        return;
    // A failed open or a live stream gets no seek to the saved position.
    if (!OpenMediaFile(Playlist[static_cast<size_t>(CurrentTrackIndex)]) || IsLiveStream)
        return;
    const float position = ReadDecimal(ReadSettingText(L"State", L"LastPosition", L"0", MaxPositionText));
    // A saved position of 0 or less leaves playback at the start.
    if (position > 0)
        SeekTo(position);
}

void SavePlaylistState()
{
    // Held for the whole function, so every write below falls within its lifetime.
    SettingsWriteBatch batch;
    // The section is erased first, so Track keys beyond the new count do not linger from a longer
    // list.
    EraseSettingsSection(L"Playlist");
    if (RememberState) {
        WriteRememberedPlaylist();
        return;
    }
    // With remembering off, the state is cleared so the next start restores nothing.
    WriteSettingText(L"State", L"LastFile", L"");
    WriteSettingText(L"State", L"LastPosition", L"0");
    WriteSettingInt(L"State", L"TrackCount", 0);
    WriteSettingInt(L"State", L"CurrentTrack", 0);
}

double SavedResumePosition(const std::wstring& path)
{
    TempoProcessor* processor = LongItemProcessor();
    if (processor == nullptr)
        return 0;
    const double stored = DbGetFilePosition(path);
    // A stored position of 0, or one at or past the item's length, gives 0, so the item starts
    // from the beginning.
    return stored > 0 && stored < processor->GetLengthSeconds() ? stored : 0;
}

void SaveResumePosition(const std::wstring& path)
{
    if (TempoProcessor* processor = LongItemProcessor())
        DbSaveFilePosition(path, processor->GetPositionSeconds());
}

// The access keys run 1 to 9, then 0 for the tenth entry.
void RebuildRecentMenu(wxMenuBar* menuBar)
{
    wxMenu* submenu = RecentFilesSubmenu(menuBar);
    if (submenu == nullptr)
        return;
    // Every old item is destroyed before the entries are appended again.
    while (submenu->GetMenuItemCount() > 0)
        submenu->Destroy(submenu->FindItemByPosition(0));
    if (RecentFileList.empty()) {
        // A disabled item with id 0 shows that the list is empty.
        submenu->Append(0, Translate(RecentFilesEmptyText));
        submenu->Enable(0, false);
        return;
    }
    // At most IDM_RECENT_LAST - IDM_RECENT_FIRST + 1 entries are shown, one command id each.
    for (size_t n = 0; n < RecentFileList.size() && n <= IDM_RECENT_LAST - IDM_RECENT_FIRST; ++n) {
        // (n + 1) % 10 gives the keys 1 to 9, and 0 for n = 9.
        std::wstring label = L"&" + FormatInt(static_cast<long long>((n + 1) % 10)) + L" "
            + GetFileNamePart(RecentFileList[n]);
        // wx would read the text after a tab in a file name as a key binding.
        std::replace(label.begin(), label.end(), L'\t', L' ');
        // The whole label, key prefix included, is cut to MaxRecentLabel characters.
        submenu->Append(IDM_RECENT_FIRST + static_cast<int>(n), wxString(label.substr(0, MaxRecentLabel)));
    }
}
