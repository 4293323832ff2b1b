#pragma once
// Which files count as playable audio when a folder is searched, and the searches themselves.
// Paths are wide strings with '/' as the only separator: on Linux a '\' belongs to the name.
#include <array>
#include <string>
#include <string_view>
#include <vector>

// Lower case, each with its leading dot. Narrower than what the player opens: a file the user
// chooses by hand is never tested against it.
inline constexpr std::array<std::wstring_view, 17> SupportedAudioExtensions = {
    L".mp3", L".wav", L".ogg", L".oga", L".flac", L".m4a", L".m4b", L".wma", L".aac",
    L".opus", L".aiff", L".ape", L".wv", L".mid", L".midi", L".dff", L".dsf",
};

// The chosen folder and this many levels below it are searched.
inline constexpr int MaxScanDepth = 32;

// From the last '.' of the whole path (not only of its name) to the end, dot included; empty
// when the path has no '.'. So "/a.b/readme" has the extension ".b/readme", which nothing takes.
std::wstring_view GetPathExtension(std::wstring_view path);

// ASCII letters compared without regard to case, the whole extension against each row.
bool IsSupportedAudioExtension(std::wstring_view extension);

// Appends every regular file below folder with a supported extension, depth first in the order
// the listing yields entries (a subfolder's files where the subfolder was met), unsorted.
// Symbolic links are skipped, files and folders alike. Top-level callers pass depth 0; an
// unreadable folder adds nothing.
void ScanFolderRecursive(const std::wstring& folder, std::vector<std::wstring>& list, int depth);

// Replaces list with the supported files beside path, in name order and without recursion, and
// returns the index of path among them (names compared exactly). A file the table does not take
// is placed among them in name order, unless it is a video, which gives list {path} and 0; so
// does a path without a '/' or whose folder cannot be listed.
int LoadFolderOfFile(const std::wstring& path, std::vector<std::wstring>& list);
