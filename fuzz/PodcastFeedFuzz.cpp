// The podcast feed reader over any bytes: every episode kept has a title and an http or https
// address, the counts agree with the list, and the description's plain text has CR LF lines.
// And when the first line is a title of plain UTF-8 text, that title in the first item of a feed
// declared UTF-8, followed by the rest of the input (faults, stray bytes however many), is read
// back byte for byte.
#include "online/RssParse.h"
#include "platform/system/TextHelpers.h"

namespace {

void Check(bool holds)
{
    if (!holds)
        __builtin_trap();
}

void CheckPlainText(const std::wstring& text)
{
    for (std::size_t at = text.find(L'\n'); at != std::wstring::npos; at = text.find(L'\n', at + 1))
        Check(at > 0 && text[at - 1] == L'\r');
}

// Valid UTF-8 that XML text carries as it is: no markup, no reference, no control character,
// and not blank (a blank text is no text to the reader).
bool IsPlainTitle(std::string_view title)
{
    if (!IsValidUtf8(title) || title.find_first_not_of(' ') == std::string_view::npos)
        return false;
    for (std::size_t i = 0; i < title.size(); ++i) {
        const auto byte = static_cast<unsigned char>(title[i]);
        const auto next = i + 1 < title.size() ? static_cast<unsigned char>(title[i + 1]) : 0;
        if (byte < 0x20 || byte == 0x7F || byte == '<' || byte == '&' || (byte == 0xC2 && next < 0xA0))
            return false;
    }
    return true;
}

void CheckTitleKept(std::string_view input)
{
    const std::size_t newline = input.find('\n');
    const std::string_view title = input.substr(0, newline);
    if (newline == std::string_view::npos || !IsPlainTitle(title))
        return;
    const std::string feed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss><channel><item><title>" + std::string(title)
        + "</title><enclosure url=\"http://a/1\"/></item>" + std::string(input.substr(newline + 1));
    std::wstring channel;
    std::vector<PodcastEpisode> episodes;
    ParseFeed(feed, channel, episodes);
    Check(!episodes.empty() && WideToUtf8(episodes[0].title) == title);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    std::wstring title;
    std::vector<PodcastEpisode> episodes;
    FeedFetchReport report;
    const bool kept = ParseFeed(body, title, episodes, &report);
    Check(kept == !episodes.empty());
    Check(report.episodesExtracted == static_cast<std::int32_t>(episodes.size()) && report.episodesExtracted <= report.itemTags);
    for (const PodcastEpisode& episode : episodes) {
        Check(!episode.title.empty() && IsHttpUrl(WideToUtf8(episode.audioUrl)));
        CheckPlainText(HtmlToPlainText(episode.description));
    }
    CheckPlainText(HtmlToPlainText(Utf8ToWide(body)));
    CheckTitleKept(body);
    return 0;
}
