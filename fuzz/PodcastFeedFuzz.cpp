// The podcast feed reader over any bytes: every episode kept has a title and an http or https
// address, the counts agree with the list, and the description's plain text has CR LF lines.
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
    return 0;
}
