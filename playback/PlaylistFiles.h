#pragma once
// Playlist files (M3U, M3U8, PLS) read into lists of entries.
#include <string>
#include <vector>

// True when the extension after the last '.', lower-cased, is ".m3u", ".m3u8" or ".pls".
bool IsPlaylistFile(const std::wstring& path);
// The entries in file order; empty when the file cannot be read or holds none.
std::vector<std::wstring> ReadPlaylistFile(const std::wstring& path);
