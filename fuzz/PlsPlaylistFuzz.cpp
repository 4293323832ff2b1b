// PLS playlists: any file reads without a fault into at most a thousand entries, each a web
// address or an absolute path.
#include "FolderScanStandIn.h"
#include "FuzzFile.h"
#include "platform/system/TextHelpers.h"
#include "playback/PlaylistFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::wstring> entries = ReadPlsPlaylist(Utf8ToWide(FuzzFilePath(data, size)));
    if (entries.size() > 1000)
        __builtin_trap();
    for (const std::wstring& entry : entries) {
        if (!IsNetworkAddressEntry(entry) && (entry.empty() || entry.front() != L'/'))
            __builtin_trap();
    }
    return 0;
}
