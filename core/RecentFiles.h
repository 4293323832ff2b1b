#pragma once
// The ten local files played last, most recent first, as File > Recent Files lists them.
// User-interface thread.
#include <string>
#include <string_view>
#include <vector>

// At most 10 local paths, no two equal, no URL.
extern std::vector<std::wstring> RecentFileList;

// Puts a local path first (moving it when it is listed already); empty paths and anything
// holding "://" are ignored, so network addresses are never remembered.
void AddRecentFile(std::wstring_view path);

// Fills RecentFileList from [RecentFiles] File0 .. File9 in stored order; empty ones are skipped.
void ReadRecentFiles();

// Replaces the whole [RecentFiles] section with the list.
void WriteRecentFiles();
