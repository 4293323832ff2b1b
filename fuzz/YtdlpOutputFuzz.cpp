// The readers of yt-dlp's output and the data API's search answer: any bytes must give only
// results with an id and a title, on one line each, and a stream address that is http or https
// without spaces; never a crash. The first byte picks the reader, the rest is the output.
#include "online/RadioPlaylists.h"
#include "online/YtdlpOutput.h"

namespace {

void Check(bool holds)
{
    if (!holds)
        __builtin_trap();
}

void CheckResults(const std::vector<VideoSearchResult>& results)
{
    for (const VideoSearchResult& result : results) {
        Check(!result.id.empty() && !result.title.empty());
        Check(result.title.find(L'\n') == std::wstring::npos);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        std::vector<VideoSearchResult> results;
        ReadYtdlpEntries(text, results);
        CheckResults(results);
        break;
    }
    case 1: {
        const std::wstring address = FirstStreamAddress(text);
        Check(address.empty() || (IsHttpAddress(address) && address.find(L' ') == std::wstring::npos));
        break;
    }
    default: CheckResults(ReadVideoApiPage(text).results); break;
    }
    return 0;
}
