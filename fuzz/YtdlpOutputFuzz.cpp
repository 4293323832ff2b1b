// The readers of yt-dlp's output and the data API's search answer: any bytes must give only
// results with an id and a title, on one line each, and a stream address that is http or https
// without spaces, never more entries than asked for and never more than the output has lines;
// never a crash. The first byte picks the reader (and the entries asked for), the rest is the output.
#include "online/RadioPlaylists.h"
#include "online/YtdlpOutput.h"

#include <algorithm>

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
        const std::size_t asked = data[0] / 3;
        ReadYtdlpEntries(text, results, asked);
        CheckResults(results);
        Check(results.size() <= asked);
        Check(results.size() <= static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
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
