#pragma once
// Making an item of the playlist current and moving through the playlist.

// Opens Playlist[index]; play false leaves it paused after opening.
void PlayTrackAt(int index, bool play);
// The next item by the repeat, shuffle and auto-advance settings.
void PlayNextTrack(bool play);
void PreviousTrack();
