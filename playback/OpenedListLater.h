#pragma once
// Open Files' list, built off the window's thread: the playlists and folders among the chosen
// paths are read from disks and shares that may be slow or stall, and the window must never wait
// on them. Only the latest open counts: a list an earlier open finishes later is dropped.
#include "playback/MediaSelection.h"

#include <optional>
#include <string>
#include <vector>

// Builds BuildOpenedList's list on a thread of its own and returns the open's serial. When the
// list is done, WindowMessage::OpenedListReady is queued with that serial. User-interface thread.
int BuildOpenedListLater(std::vector<std::wstring> chosen, bool loadFolder);

// The list of the open the serial names, if it is done and no later open began since; once.
// User-interface thread.
std::optional<OpenedList> TakeOpenedList(int serial);
