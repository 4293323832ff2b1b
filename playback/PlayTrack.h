#pragma once
// Making an item of the playlist current and moving through the playlist. User-interface thread,
// except the two sync procedures.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// True only while PlayTrackAt runs. Message boxes shown during an open run nested message loops;
// the commands that move in the playlist or seek by a relative amount do nothing meanwhile.
extern bool IsChangingTrack;

// Who asked for an item: the program moving on by itself (the start, the end of an item, a list
// that was handed over or replaced), or the listener by a key, who is then told why the item
// cannot play, as for a lone file, before the player moves on.
enum class ItemRequest { Automatic, ByKey };

// Opens Playlist[index], moving on in silence past items that cannot be opened (at most 10
// tried, no wrap-around); when every tried item failed, that is said, with how many and the
// reason of the last. play false leaves it paused after opening. Called while it already runs
// (from a nested message loop that replaced the playlist), the request ends the interrupted
// attempts and is carried out after them, so a replaced list starts from the item it asks for.
// How a change that PlayTrackAt or ReplacePlaylistAndPlay asked for ended, once it has (after a
// file's open or a stream's connection too): opened is true when an item of the list now plays.
// Never called for a change that a later one superseded.
using TrackChangeDone = std::function<void(bool opened)>;
// done, when given, is told how the change ended.
void PlayTrackAt(int index, bool play, ItemRequest request = ItemRequest::Automatic, TrackChangeDone done = {});
// The next item by the repeat, shuffle and auto-advance settings; asked for by a key unless the
// end of an item moves on (OnNextTrackCommand).
void PlayNextTrack(bool play);
// Restarts the item when more than 3 s have played, else goes back one; asked for by a key.
void PreviousTrack();

// Every caller that replaces the whole playlist calls this first: it stores the resume position
// of the item that plays under that item's own path, then sets CurrentTrackIndex to -1, so that
// PlayTrackAt stores nothing under a path of the new list.
void LeaveCurrentTrack();
// LeaveCurrentTrack, the list replaced by items, then PlayTrackAt(index, play) when it is not
// empty.
void ReplacePlaylistAndPlay(std::vector<std::wstring> items, int index, bool play, TrackChangeDone done = {});

// The command parameter of IDM_NEXT_TRACK: bit 0 set opens the next item paused; the bits above
// carry the stream whose end posted the command (0 for the menu, keys and hotkeys).
long NextTrackParam(bool paused, std::uint32_t endedStream);
// How the main window handles IDM_NEXT_TRACK. An end posted by a stream that is no longer the
// one playing (the user changed the item meanwhile) is ignored, so it cannot skip an item. After
// an end the next item opens paused when auto-advance is off and nothing repeats; the settings
// are read here rather than on the audio library's thread. An item that ended well before its
// length because its file was cut short or went away while it played is said to have ended early.
void OnNextTrackCommand(long param);

// Sync procedures of the audio library, run on its threads; they only post to the main window.
// OnEndSync is set on PlaybackStream, OnMetaSync on the decode stream of a URL.
void OnEndSync(std::uint32_t handle, std::uint32_t channel, std::uint32_t data, void* user);
void OnMetaSync(std::uint32_t handle, std::uint32_t channel, std::uint32_t data, void* user);
