/*
 * Imports a PLS or M3U file into the radio favourites and exports them as M3U. Import reads the
 * whole file as raw bytes, picks the reader by the path's extension, then adds each station it
 * returns. Stations the database refuses are counted as skipped on top of the reader's own count.
 * Export builds the whole text first, then hands it to the atomic writer.
 */
#include "online/StationLists.h"

#include "platform/system/AtomicFileWrite.h"
#include "platform/system/TextHelpers.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

// Binary mode keeps every byte as it is, so the readers can see byte-order marks and CR LF. When
// the file cannot be opened, ok is false and the text is empty.
std::string ReadWholeFile(const std::wstring& path, bool& ok)
{
    std::ifstream file(WideToUtf8(path), std::ios::binary);
    ok = static_cast<bool>(file);
    return ok ? std::string(std::istreambuf_iterator<char>(file), {}) : std::string();
}

} // namespace

StationImport ImportStationList(const std::wstring& path)
{
    StationImport outcome;
    bool readable = false;
    const std::string bytes = ReadWholeFile(path, readable);
    if (!readable)
        return outcome;
    const StationListContents contents = IsPlsPath(path) ? ReadPlsStationList(bytes) : ReadM3uStationList(bytes);
    outcome.skipped = contents.skipped;
    for (const StationEntry& station : contents.stations) {
        // A negative result means the database stored nothing, so the station counts as skipped.
        if (DbAddRadioFavorite(station.name, station.url) >= 0)
            ++outcome.added;
        else
            ++outcome.skipped;
    }
    return outcome;
}

std::string FormatStationList(const std::vector<RadioFavorite>& favorites)
{
    std::string text = "\xEF\xBB\xBF#EXTM3U\r\n";
    for (const RadioFavorite& favorite : favorites)
        text += "#EXTINF:-1," + Utf8WithoutControls(favorite.name) + "\r\n" + Utf8WithoutControls(favorite.url) + "\r\n";
    return text;
}

bool ExportStationList(const std::wstring& path, const std::vector<RadioFavorite>& favorites)
{
    return WriteFileAtomically(WideToUtf8(path), FormatStationList(favorites));
}
