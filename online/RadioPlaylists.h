#pragma once
// The PLS and M3U playlists that stations and directories answer with, read as UTF-8 bytes.
// Pure functions, safe on any thread.
#include "online/RadioAnswers.h"

#include <string>
#include <string_view>
#include <vector>

// "http://" or "https://" at the start, scheme letters in any case: the only addresses taken
// from answers and playlists.
bool IsHttpAddress(std::wstring_view url);

// True when the address, lower-cased and cut before its query, ends in ".m3u", ".m3u8" or ".pls".
bool IsPlaylistUrl(std::wstring_view url);

// Where the title of an #EXTINF line (which starts with those 8 characters) begins: after its
// first comma outside double quotes, since extended lists quote attributes that hold commas
// (tvg-logo="...", user-agent="... (KHTML, like Gecko)"); after its first comma when a quote
// is left open. npos when the line gives no title.
std::size_t ExtinfTitleStart(std::string_view line);
std::size_t ExtinfTitleStart(std::wstring_view line);

// The first http(s) address of the playlist: the first FileN of a PLS that is one, else the first
// M3U line that names one. Relative entries are never taken. Empty when there is none.
std::string ExtractFirstStreamUrl(std::string_view playlist);

// Every entry: each FileN of a PLS in number order, past gaps (up to 1000), labelled by their
// titles or "Stream N";
// else the M3U lines, labelled by their #EXTINF titles or "Stream N" (N counting entries).
std::vector<StreamCandidate> ParsePlaylistEntries(std::string_view playlist);
