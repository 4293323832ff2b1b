// Commands of what is played: opening files and folders, the playlist, recent files, bookmarks,
// and the spoken and shown track information.
#include "shell/CommandDispatch.h"

#include "core/Database.h"
#include "core/RecentFiles.h"
#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "playback/ui/BookmarksDialog.h"
#include "playback/MediaOpen.h"
#include "playback/Playlist.h"
#include "playback/ui/PlaylistManagerDialog.h"
#include "playback/PlayTrack.h"
#include "playback/TagText.h"
#include "playback/TrackInfo.h"
#include "playback/ui/OpenCommands.h"
#include "resources/CommandIds.h"
#include "shell/MainWindow.h"
#include "shell/SmallDialogs.h"
#include "shell/TextViewer.h"

#include <array>
#include <string>

namespace {

// Pairs a viewer caption with the getter for its text. Positions in TagViews follow
// IDM_VIEW_TITLE..IDM_VIEW_FILENAME, so reordering entries changes which identifier shows what.
struct TagView {
    const wchar_t* caption; // shown as written, not a translation key
    std::wstring (*text)();
};

constexpr std::array<TagView, 10> TagViews = {{
    {L"Title", GetTitleText},
    {L"Artist", GetArtistText},
    {L"Album", GetAlbumText},
    {L"Year", GetYearText},
    {L"Track", GetTrackText},
    {L"Genre", GetGenreText},
    {L"Comment", GetCommentText},
    {L"Bitrate", GetBitrateText},
    {L"Duration", GetDurationText},
    {L"Filename", GetFileNameText},
}};

// Indexed by id - IDM_SPEAK_FILENAME, so this order must match
// IDM_SPEAK_FILENAME..IDM_SPEAK_DURATION. Here the filename comes first, whereas in TagViews it
// comes last.
constexpr std::array<void (*)(), 10> TrackInfoSpeakers = {
    SpeakFileName, SpeakTitle, SpeakArtist, SpeakAlbum, SpeakYear,
    SpeakTrackNumber, SpeakGenre, SpeakComment, SpeakStreamInfo, SpeakDuration,
};

bool CurrentTrackInPlaylist()
{
    // Rejects -1, meaning no current track, and an index left pointing past a playlist that has
    // since shrunk.
    return CurrentTrackIndex >= 0 && static_cast<size_t>(CurrentTrackIndex) < Playlist.size();
}

// A bookmark the library could not take is reported by the library.
void AddBookmark()
{
    if (!CurrentTrackInPlaylist())
        return;
    const double position = GetPlaybackPosition();
    // A negative result from DbAddBookmark means the bookmark was not stored, so only a
    // non-negative result is announced.
    if (DbAddBookmark(Playlist[static_cast<size_t>(CurrentTrackIndex)], position) >= 0)
        Speak(TranslateUtf8("Bookmark added"), true);
}

// The list becomes the one recent file.
void OpenRecentFile(size_t index)
{
    // An entry that no longer exists because the recent list changed since the menu was built does
    // nothing.
    if (index >= RecentFileList.size())
        return;
    // The single recent path becomes the whole playlist, and playback starts at its index 0.
    ReplacePlaylistAndPlay({RecentFileList[index]}, 0, true);
}

bool HandleOpenCommand(int id)
{
    switch (id) {
    case IDM_OPEN: OpenFilesCommand(); return true;
    case IDM_ADD_FOLDER: AddFolderCommand(); return true;
    case IDM_PLAYLIST: ShowPlaylistManager(MainWindowHandle); return true;
    case IDM_OPEN_URL: OpenUrlCommand(); return true;
    case IDM_ADD_BOOKMARK: AddBookmark(); return true;
    case IDM_BOOKMARKS: ShowBookmarks(MainWindowHandle); return true;
    default: break;
    }
    // Checked after the switch. For example, IDM_RECENT_FIRST + 3 opens RecentFileList[3].
    if (id >= IDM_RECENT_FIRST && id <= IDM_RECENT_LAST) {
        OpenRecentFile(static_cast<size_t>(id - IDM_RECENT_FIRST));
        return true;
    }
    return false;
}

bool HandleTrackInfoCommand(int id)
{
    // The hotkey has its own identifier but speaks exactly as the menu's title entry does.
    if (id == IDM_SPEAK_TITLE_HOTKEY) {
        SpeakTitle();
        return true;
    }
    if (id >= IDM_SPEAK_FILENAME && id <= IDM_SPEAK_DURATION) {
        // For example, IDM_SPEAK_FILENAME + 1 calls SpeakTitle. The array holds 10 entries, so the
        // range must span exactly 10 identifiers.
        TrackInfoSpeakers[static_cast<size_t>(id - IDM_SPEAK_FILENAME)]();
        return true;
    }
    if (id >= IDM_VIEW_TITLE && id <= IDM_VIEW_FILENAME) {
        // For example, IDM_VIEW_TITLE + 9 shows the Filename view. The caption is passed as
        // written, untranslated.
        const TagView& view = TagViews[static_cast<size_t>(id - IDM_VIEW_TITLE)];
        ShowTextViewer(MainWindowHandle, view.caption, view.text());
        return true;
    }
    return false;
}

} // namespace

bool HandlePlaylistCommand(int id, long)
{
    // Opening commands are tried first, and track information only if HandleOpenCommand declines.
    // An identifier neither knows returns false.
    return HandleOpenCommand(id) || HandleTrackInfoCommand(id);
}
