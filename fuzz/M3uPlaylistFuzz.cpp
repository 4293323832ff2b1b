// M3U playlists: any file reads without a fault into entries that are network addresses or absolute
// paths, and those entries written as M3U read back one for one, local paths exactly (a web
// address with line breaks or edge blanks comes back in the escaped form it is written in).
#include "FolderScanStandIn.h"
#include "FuzzFile.h"
#include "ScratchFolder.h"
#include "platform/system/TextHelpers.h"
#include "playback/PlaylistFiles.h"

namespace {

std::vector<std::wstring> WrittenAndReadBack(const std::vector<std::wstring>& entries)
{
    const std::wstring copy = Utf8ToWide(FuzzScratchFolder() + "/copy.m3u");
    if (!WriteM3uPlaylist(copy, entries))
        __builtin_trap();
    return ReadM3uPlaylist(copy);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::wstring> entries = ReadM3uPlaylist(Utf8ToWide(FuzzFilePath(data, size)));
    for (const std::wstring& entry : entries) {
        if (!IsNetworkAddressEntry(entry) && (entry.empty() || entry.front() != L'/'))
            __builtin_trap();
    }
    const std::vector<std::wstring> again = WrittenAndReadBack(entries);
    if (again.size() != entries.size())
        __builtin_trap();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (IsNetworkAddressEntry(entries[i]) ? !IsNetworkAddressEntry(again[i]) : again[i] != entries[i])
            __builtin_trap();
    }
    return 0;
}
