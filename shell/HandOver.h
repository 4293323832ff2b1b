#pragma once
// The running instance's side of the single-instance hand-over, and the paths of this start's own
// command line.
#include <cstdint>
#include <string>
#include <vector>

// Paths handed over by later starts, waiting for TIMER_HANDOVER. User-interface thread.
extern std::vector<std::wstring> PendingOpenList;

// Appends the existing paths of the arguments (after the program's own) to Playlist; a playlist
// file gives its entries instead, a folder its supported files. Paths that do not exist, URLs
// included, are dropped.
void CollectCommandLineFiles(const std::vector<std::wstring>& arguments);

// One handed-over path, on the user-interface thread; arrivedTick is the CurrentTick at which the
// listener took it, which on a busy start may be a while before the window gets to it. dwData is
// 1 for the first path of a start and 2 for the later ones; any other value, and a path that does
// not exist, are ignored.
void OnCopyDataHandOver(std::uint64_t dwData, const std::wstring& path, std::uint32_t arrivedTick);

// The batch of handed-over paths is complete: it replaces the playlist and plays.
void OnHandOverTimer();

// A later start came without paths: the window comes to the front, back from the tray if hidden
// there, as the user asked for the program again.
void OnStartWithoutFiles();
