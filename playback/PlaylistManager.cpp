/*
 * Edits the shared Playlist while moving CurrentTrackIndex with the item it names, or setting it
 * to -1 when that item is removed. It also builds display lines, saves through WriteM3uPlaylist
 * and holds the one listener that NotifyPlaylistDialog calls.
 */
#include "playback/PlaylistManager.h"

#include "playback/Playlist.h"
#include "playback/PlaylistFiles.h"
#include "platform/system/TextHelpers.h"

#include <algorithm>
#include <utility>

namespace {

constexpr size_t MaxLineName = 511;

std::function<void()> FollowListener;

// Both indexes must be valid; the callers check the bounds first.
void SwapItems(int a, int b)
{
    std::swap(Playlist[static_cast<size_t>(a)], Playlist[static_cast<size_t>(b)]);
    // One case or the other: the playing item moves with its swap, or the one it traded with.
    if (CurrentTrackIndex == a)
        CurrentTrackIndex = b;
    else if (CurrentTrackIndex == b)
        CurrentTrackIndex = a;
}

} // namespace

std::wstring PlaylistLine(size_t index)
{
    if (index >= Playlist.size())
        return {};
    std::wstring name = GetFileNamePart(Playlist[index]);
    if (name.size() > MaxLineName)
        name.resize(MaxLineName);
    return std::to_wstring(index + 1) + L". " + name;
}

int RemovePlaylistItems(const std::vector<int>& selection)
{
    if (selection.empty())
        return -1;
    // Erasing from the highest index down keeps the lower indexes still to be erased pointing at
    // their items.
    for (auto it = selection.rbegin(); it != selection.rend(); ++it) {
        const int removed = *it;
        if (removed < 0 || static_cast<size_t>(removed) >= Playlist.size())
            continue;
        Playlist.erase(Playlist.begin() + removed);
        if (removed < CurrentTrackIndex)
            --CurrentTrackIndex;
        else if (removed == CurrentTrackIndex)
            CurrentTrackIndex = -1;
    }
    const int last = static_cast<int>(Playlist.size()) - 1;
    // Removing {3, 4} from five items leaves three, so the caret goes to min(3, 2) = 2.
    return std::min(selection.front(), last);
}

std::vector<int> MovePlaylistItemsUp(const std::vector<int>& selection)
{
    if (selection.empty() || selection.front() <= 0 || static_cast<size_t>(selection.back()) >= Playlist.size())
        return {};
    std::vector<int> moved;
    // Ascending order lets a run such as {2, 3} move up together: 2 trades with 1, then 3 trades
    // with the new 2.
    for (const int index : selection) {
        SwapItems(index, index - 1);
        moved.push_back(index - 1);
    }
    return moved;
}

std::vector<int> MovePlaylistItemsDown(const std::vector<int>& selection)
{
    if (selection.empty() || selection.front() < 0 || static_cast<size_t>(selection.back()) + 1 >= Playlist.size())
        return {};
    std::vector<int> moved;
    // Descending order does the same for a run moving down, and inserting at the front keeps the
    // result ascending.
    for (auto it = selection.rbegin(); it != selection.rend(); ++it) {
        SwapItems(*it, *it + 1);
        moved.insert(moved.begin(), *it + 1);
    }
    return moved;
}

int InsertPlaylistItems(int at, const std::vector<std::wstring>& items)
{
    const int size = static_cast<int>(Playlist.size());
    const int position = at < 0 || at > size ? size : at;
    Playlist.insert(Playlist.begin() + position, items.begin(), items.end());
    // With the current item at 3, inserting two items at 1 makes it 5.
    if (!items.empty() && CurrentTrackIndex >= position)
        CurrentTrackIndex += static_cast<int>(items.size());
    return position;
}

std::wstring PlaylistSavePath(const std::wstring& chosen)
{
    const std::wstring name = GetFileNamePart(chosen);
    const size_t dot = name.rfind(L'.');
    // A leading dot, as in ".m3u", or a trailing dot counts as no extension, so "list." becomes
    // "list..m3u".
    const bool hasExtension = dot != std::wstring::npos && dot > 0 && dot + 1 < name.size();
    return hasExtension ? chosen : chosen + L".m3u";
}

bool SavePlaylistFile(const std::wstring& chosen)
{
    return WriteM3uPlaylist(PlaylistSavePath(chosen), Playlist);
}

void SetPlaylistFollowListener(std::function<void()> listener)
{
    FollowListener = std::move(listener);
}

void NotifyPlaylistDialog()
{
    if (FollowListener)
        FollowListener();
}
