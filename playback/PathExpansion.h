#pragma once
// What a path handed to the running player brings to a list, worked out off the window's thread:
// a folder's files and a playlist's entries are read from disks and shares that may be slow or
// stall, and the window must never wait on them. Paths are taken in order, and their results come
// back in that order, so a later start's paths keep theirs.
#include <cstdint>
#include <string>
#include <vector>

enum class PathFound {
    Items,          // a file, or a playlist's entries; items holds them
    EmptyFolder,    // a folder without a supported file
    Missing,        // nothing is there
    UnreadableName, // a name a later start could not read as UTF-8 (see ExpandPath)
};

struct ExpandedPath {
    std::uint64_t tag = 0; // the caller's, given back as it was
    std::wstring path;
    PathFound found = PathFound::Missing;
    std::vector<std::wstring> items;
};

// What the path brings, done at once: the items AppendPathOrPlaylistEntries gives for a path that
// exists. A later start sends a name that is not UTF-8 with U+FFFD in place of its bad bytes, so
// that the running player can say which file was left out: such a path, which names nothing,
// comes back as UnreadableName.
ExpandedPath ExpandPath(const std::wstring& path);

// Expands the path on the one worker thread, after every path queued before it. Once it is done, WindowMessage::PathsExpanded is queued and TakeExpandedPaths gives them. Any thread.
void ExpandPathLater(std::wstring path, std::uint64_t tag);

// The results done, in the order their paths were queued; user-interface thread.
std::vector<ExpandedPath> TakeExpandedPaths();

// Whether some queued path has not been taken yet.
bool PathExpansionPending();
