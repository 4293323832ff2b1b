/*
 * Holds the shared playlist and current index, and checks that an index lies within the list.
 */
#include "playback/Playlist.h"

std::vector<std::wstring> Playlist;
int CurrentTrackIndex = -1;

bool IsPlaylistIndex(int index)
{
    // The cast to size_t comes after the sign test, so a negative index never becomes a huge one.
    return index >= 0 && static_cast<size_t>(index) < Playlist.size();
}
