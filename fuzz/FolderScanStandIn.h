#pragma once
// The playlist readers replace a folder entry by the folder's files. A fuzzed playlist names
// "/" or "../.." as easily as anything, so the folder scan, which reads no outside input, is
// stood in for: a folder entry adds nothing. The readers fuzzed here never ask for an extension.
#include "playback/FolderScan.h"

void ScanFolderRecursive(const std::wstring&, std::vector<std::wstring>&, int)
{
}

std::wstring_view GetPathExtension(std::wstring_view)
{
    __builtin_trap();
}
