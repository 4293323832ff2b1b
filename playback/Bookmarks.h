#pragma once
// What the bookmarks dialog shows and does: the bookmarks loaded once per opening, the ones the
// filter shows, deleting one, and jumping to one. The dialog (playback/ui) only reads keys and
// shows lines. User-interface thread.
#include "core/Database.h"

#include <string>
#include <vector>

class BookmarkList {
public:
    // Loads every bookmark (newest first) and takes the playing item's path, empty when none.
    void Load();
    // The shown bookmarks become those of the playing item's file (exact path), or all of them.
    void Filter(bool everyBookmark);

    const std::vector<Bookmark>& Shown() const { return shown_; }
    const std::wstring& CurrentPath() const { return currentPath_; }

    // Deletes the shown bookmark from the database and from both lists; the database's answer is
    // not waited on, the line goes either way. False for a line that is not shown.
    bool Remove(size_t line);

private:
    std::vector<Bookmark> all_;
    std::vector<Bookmark> shown_;
    std::wstring currentPath_;
};

// Plays the bookmark's file (the playlist's item with that exact path, else a playlist of that one
// file) and seeks to its position; an item that already plays is only sought. The seek happens only
// when the bookmark's own file is what opened, never in an item playback moved on to.
void JumpToBookmark(const Bookmark& bookmark);
