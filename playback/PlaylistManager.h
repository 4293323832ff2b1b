#pragma once
// What the playlist manager does to the playlist: its lines, removing, moving and inserting
// items while CurrentTrackIndex keeps naming the item that plays, and the notice that the
// current item changed. The dialog (playback/ui) only reads keys and shows lines.
// User-interface thread.
#include <functional>
#include <string>
#include <vector>

// "N. name": N counted from 1, name the text after the item's last '/' or '\', cut to 511
// characters.
std::wstring PlaylistLine(size_t index);

// Selections are line indexes in ascending order, each a valid index of Playlist.
//
// Removes the items; the playing item keeps playing, and when it is removed CurrentTrackIndex
// becomes -1. The line the caret goes to: the first removed index, or the new last line when that
// is past the end (-1 for an empty list).
int RemovePlaylistItems(const std::vector<int>& selection);

// Moves each selected item one place up (or down); nothing when the selection is empty or already
// at the top (bottom). The lines the items are on afterwards, empty when nothing moved.
std::vector<int> MovePlaylistItemsUp(const std::vector<int>& selection);
std::vector<int> MovePlaylistItemsDown(const std::vector<int>& selection);

// Inserts items before position at (clamped to the end); a playing item at or after it moves down
// with it. The index of the first inserted item.
int InsertPlaylistItems(int at, const std::vector<std::wstring>& items);

// The path a playlist chosen under this name is saved to: ".m3u" is added when the file name has
// no extension.
std::wstring PlaylistSavePath(const std::wstring& chosen);
// Writes the playlist as M3U to PlaylistSavePath(chosen); false when it could not be written (an
// existing file is then left as it was).
bool SavePlaylistFile(const std::wstring& chosen);

// The open playlist manager listens here, to let its caret follow playback; PlayTrackAt calls
// NotifyPlaylistDialog after every change of item. An empty listener stops the notices.
void SetPlaylistFollowListener(std::function<void()> listener);
void NotifyPlaylistDialog();
