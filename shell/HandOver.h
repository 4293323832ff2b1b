#pragma once
// The running instance's side of the single-instance hand-over, and the paths of this start's own
// command line.
#include <cstdint>
#include <string>
#include <vector>

// Paths handed over by later starts, waiting for TIMER_HANDOVER. User-interface thread.
extern std::vector<std::wstring> PendingOpenList;

// Appends what the paths bring to Playlist: a playlist file gives its entries, a folder its
// supported files, any other path itself. A path that names nothing but holds U+FFFD is a name
// that was not UTF-8 (see ExpandPath); all such names are said in one box once the window is up.
void CollectCommandLineFiles(const std::vector<std::wstring>& paths);

// Once the window is up: when the command line brought nothing because its folders hold no
// supported file, that is said, as Add Folder says it.
void SayEmptyCommandLineFolders();

// One box that names the files left out because their names are not UTF-8; nothing for none.
void SayNamesLeftOut(const std::vector<std::wstring>& names);

// One handed-over path, on the user-interface thread; arrivedTick is the CurrentTick at which the
// listener took it, which on a busy start may be a while before the window gets to it. dwData is
// 1 for the first path of a start and 2 for the later ones; any other value is ignored. What the
// path brings is worked out off this thread (PathExpansion.h), and a path that does not exist is
// then dropped.
void OnCopyDataHandOver(std::uint64_t dwData, const std::wstring& path, std::uint32_t arrivedTick);

// The later start whose records came last has ended: once its paths are worked out, what it left
// out is said.
void OnHandOverStartEnded();

// The handed-over paths worked out so far join the list they were meant for.
void OnPathsExpanded();

// The batch of handed-over paths is complete: it replaces the playlist and plays. While a path of
// it is still being worked out, the batch waits for it.
void OnHandOverTimer();

// A later start came without paths: the window comes to the front, back from the tray if hidden
// there, as the user asked for the program again.
void OnStartWithoutFiles();
