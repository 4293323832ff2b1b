#pragma once
// Readers of the station lists other players write (PLS and M3U). Pure functions over the file's
// bytes, safe on any thread; damaged input is skipped entry by entry, never refused whole.
#include <string>
#include <string_view>
#include <vector>

struct StationEntry {
    std::wstring name; // the title, or the address when the list gives none
    std::wstring url;
};

struct StationListContents {
    std::vector<StationEntry> stations; // http and https streams, in the list's order
    int skipped = 0; // entries left out: other schemes, relative paths, undecodable or overlong lines
};

// A PLS list: File1, File2, ... of [playlist] up to the first gap (at most 1000), Title<N> the name.
StationListContents ReadPlsStationList(std::string_view bytes);
// An M3U list: #EXTINF titles name the address line that follows.
StationListContents ReadM3uStationList(std::string_view bytes);
// By the extension from the path's last '.': ".pls" in any case is PLS, everything else M3U.
bool IsPlsPath(const std::wstring& path);
