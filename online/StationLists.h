#pragma once
// Station lists exchanged with other players: PLS and M3U read into the radio favourites, and the
// favourites written as M3U. User-interface thread (the database and the file system).
#include "core/Database.h"
#include "online/StationListReaders.h"

#include <string>
#include <string_view>
#include <vector>

struct StationImport {
    int added = 0;
    int skipped = 0; // left out by the reader, plus the stations the database refused
};
// Reads the file and adds every station to the favourites (duplicates too). A file that cannot
// be read adds nothing; what is stored already is never touched.
StationImport ImportStationList(const std::wstring& path);

// The favourites as UTF-8 M3U with a byte-order mark and CR LF lines; control characters are
// left out of names and addresses so each entry stays its two lines.
std::string FormatStationList(const std::vector<RadioFavorite>& favorites);
// Written to a temporary file renamed over path; false when that fails (path is then untouched).
bool ExportStationList(const std::wstring& path, const std::vector<RadioFavorite>& favorites);
