/*
 * Holds the bookmarks dialog's state in BookmarkList and carries out a jump to one bookmark. Load
 * must come before Filter: it takes the playing item's path and the database's bookmarks into
 * all_, and Filter rebuilds shown_ from that copy. Remove keeps both lists and the database in
 * step through the bookmark's id.
 */
#include "playback/Bookmarks.h"

#include "playback/PlayTrack.h"
#include "playback/Playlist.h"
#include "playback/Transport.h"

#include <algorithm>

namespace {

bool CurrentItemIs(const std::wstring& path)
{
    // The index is checked against both ends before use, so a negative index or one past the
    // playlist means no item matches.
    return CurrentTrackIndex >= 0 && static_cast<size_t>(CurrentTrackIndex) < Playlist.size() &&
        Playlist[static_cast<size_t>(CurrentTrackIndex)] == path;
}

} // namespace

void BookmarkList::Load()
{
    currentPath_.clear();
    if (CurrentTrackIndex >= 0 && static_cast<size_t>(CurrentTrackIndex) < Playlist.size())
        currentPath_ = Playlist[static_cast<size_t>(CurrentTrackIndex)];
    all_ = DbLoadBookmarks();
    shown_.clear();
}

void BookmarkList::Filter(bool everyBookmark)
{
    shown_.clear();
    for (const Bookmark& bookmark : all_) {
        // With no playing item currentPath_ is empty, so the filtered view shows nothing rather
        // than bookmarks whose path happens to be empty.
        if (everyBookmark || (!currentPath_.empty() && bookmark.path == currentPath_))
            shown_.push_back(bookmark);
    }
}

bool BookmarkList::Remove(size_t line)
{
    if (line >= shown_.size())
        return false;
    // The id is copied first because erasing from shown_ invalidates shown_[line].
    const int id = shown_[line].id;
    DbDeleteBookmark(id);
    shown_.erase(shown_.begin() + static_cast<std::ptrdiff_t>(line));
    const auto kept = std::find_if(all_.begin(), all_.end(), [id](const Bookmark& b) { return b.id == id; });
    if (kept != all_.end())
        all_.erase(kept);
    return true;
}

void JumpToBookmark(const Bookmark& bookmark)
{
    // Another item goes to the bookmark once it has opened, which may be after this returns.
    const auto seek = [path = bookmark.path, position = bookmark.position](bool opened) {
        // The path and position are captured by value, so the callback does not refer to bookmark
        // after this function returns.
        if (opened && CurrentItemIs(path))
            SeekTo(position);
    };
    // The first item with that exact path is used when the playlist holds it more than once.
    const auto found = std::find(Playlist.begin(), Playlist.end(), bookmark.path);
    if (found == Playlist.end()) {
        ReplacePlaylistAndPlay({bookmark.path}, 0, true, seek);
        return;
    }
    const int index = static_cast<int>(found - Playlist.begin());
    // The playing item is not opened again; its seek runs at once, as if it had just opened.
    if (index != CurrentTrackIndex)
        PlayTrackAt(index, true, ItemRequest::ByKey, seek);
    else
        seek(true);
}
