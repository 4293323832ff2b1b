// The OPML reader over any bytes: every feed read has an http or https address, and the feeds
// written back out as a file read back the same, less the control characters the writer leaves out.
#include "online/Opml.h"
#include "platform/net/HttpClient.h"
#include "platform/system/TextHelpers.h"

#include <algorithm>

namespace {

void Check(bool holds)
{
    if (!holds)
        __builtin_trap();
}

// As the writer cleans a value (as every outside text) and the reader trims it.
std::wstring WithoutControls(const std::wstring& value)
{
    const std::wstring text = WithoutControlCharacters(value);
    const std::size_t first = text.find_first_not_of(L' ');
    return first == std::wstring::npos ? std::wstring() : text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<OpmlFeedEntry> feeds = ReadOpmlText(std::string_view(reinterpret_cast<const char*>(data), size));
    std::vector<PodcastSubscription> subscriptions;
    std::vector<OpmlFeedEntry> expected;
    for (const OpmlFeedEntry& feed : feeds) {
        Check(IsHttpUrl(WideToUtf8(feed.feedUrl)));
        PodcastSubscription subscription;
        subscription.name = feed.name;
        subscription.feedUrl = feed.feedUrl;
        subscriptions.push_back(subscription);
        expected.push_back({WithoutControls(feed.name), WithoutControls(feed.feedUrl)});
    }
    Check(ReadOpmlText(FormatOpmlFile(subscriptions)) == expected);
    return 0;
}
