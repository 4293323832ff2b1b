#include "online/RssParse.h"

#include "online/FeedText.h"
#include "platform/system/TextHelpers.h"

#include <pugixml.hpp>

#include <sstream>

namespace {

struct FeedParts {
    pugi::xml_node channel;
    std::vector<pugi::xml_node> items;
};

bool IsElement(const pugi::xml_node& node, std::string_view name)
{
    return node.type() == pugi::node_element && name == node.name();
}

// The first channel and the items in document order. Items do not nest, so an item's inside is
// not searched: a hostile feed of items within items is read in time linear in its size. The
// walk is a loop, so deep nesting cannot exhaust the stack.
FeedParts FindFeedParts(const pugi::xml_document& document)
{
    FeedParts parts;
    pugi::xml_node node = document.first_child();
    while (node) {
        const bool item = IsElement(node, "item");
        if (item)
            parts.items.push_back(node);
        else if (!parts.channel && IsElement(node, "channel"))
            parts.channel = node;
        if (!item && node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling())
            node = node.parent();
        node = node.next_sibling();
    }
    return parts;
}

// The element's content: its text and CDATA sections joined, and any markup inside written back
// out, since descriptions carry HTML that is turned into plain text later. Feeds escape text
// inside CDATA sections too ("Tom &amp; Jerry"), so their references are decoded like those
// outside; titles are HTML text as well ("Caf&eacute;", "&amp;nbsp;"), so theirs are decoded
// once more.
std::wstring ContentOf(const pugi::xml_node& element, bool htmlText = false)
{
    std::string content;
    for (const pugi::xml_node& child : element.children()) {
        if (child.type() == pugi::node_pcdata) {
            content += htmlText ? DecodeHtmlReferences(child.value()) : child.value();
        } else if (child.type() == pugi::node_cdata) {
            content += DecodeHtmlReferences(child.value());
        } else if (child.type() == pugi::node_element) {
            std::ostringstream markup;
            child.print(markup, "", pugi::format_raw);
            content += markup.str();
        }
    }
    return Utf8ToWide(content);
}

// The last node of the document: in a document cut short by a fault, it and the elements
// around it were never closed.
pugi::xml_node LastFeedNode(const pugi::xml_document& document)
{
    pugi::xml_node node = document;
    while (node.last_child())
        node = node.last_child();
    return node;
}

bool Encloses(const pugi::xml_node& element, pugi::xml_node node)
{
    for (; node; node = node.parent())
        if (node == element)
            return true;
    return false;
}

// True when the item's end tag lies before the fault: the parser never closed the item, but the
// feed did, so the fault (a broken closing tag, a cut) came after it.
bool ClosedBeforeFault(std::string_view text, const pugi::xml_node& item, std::ptrdiff_t fault)
{
    const std::ptrdiff_t start = item.offset_debug();
    if (start < 0 || fault < start || static_cast<std::size_t>(fault) >= text.size())
        return false;
    // The parser names the byte where it gave up, which may be the end tag's own '>'.
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(fault - start) + 1).find("</item>")
        != std::string_view::npos;
}

bool ReadEpisode(const pugi::xml_node& item, PodcastEpisode& episode)
{
    const char* url = item.child("enclosure").attribute("url").value();
    if (!IsHttpUrl(url))
        return false;
    episode.title = WithoutControlCharacters(ContentOf(item.child("title"), true));
    episode.description = ContentOf(item.child("description"));
    episode.audioUrl = Utf8ToWide(url);
    episode.pubDate = ContentOf(item.child("pubDate"));
    return !episode.title.empty();
}

std::wstring ParseFault(const pugi::xml_parse_result& result)
{
    return L"The feed is not well-formed XML (" + Utf8ToWide(result.description()) + L" at byte "
        + std::to_wstring(result.offset) + L")";
}

// Every run from opener to the next '>' becomes the replacement; an opener with no '>' after it
// leaves the rest of the text as it is.
std::wstring ReplaceTags(const std::wstring& text, std::wstring_view opener, std::wstring_view replacement)
{
    std::wstring out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(opener); at != std::wstring::npos; at = text.find(opener, from)) {
        const std::size_t end = text.find(L'>', at);
        if (end == std::wstring::npos)
            break;
        out.append(text, from, at - from);
        out += replacement;
        from = end + 1;
    }
    out.append(text, from, std::wstring::npos);
    return out;
}

// Runs of three or more line feeds shrink to two, and every line feed gets its carriage return.
std::wstring WithCrLfLines(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size() + text.size() / 16);
    int feeds = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        feeds = text[i] == L'\n' ? feeds + 1 : 0;
        if (feeds > 2)
            continue;
        if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r'))
            out += L'\r';
        out += text[i];
    }
    return out;
}

} // namespace

bool ParseFeed(std::string_view body, std::wstring& channelTitle, std::vector<PodcastEpisode>& episodes,
    FeedFetchReport* report)
{
    episodes.clear();
    const std::string text = FeedTextAsUtf8(body, report != nullptr ? report->contentType : std::string());
    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    const FeedParts parts = FindFeedParts(document);
    // A feed with a fault keeps the items read before it, but not the last one when the fault
    // cut it short.
    const bool lastUnfinished = !parsed && !parts.items.empty() && Encloses(parts.items.back(), LastFeedNode(document))
        && !ClosedBeforeFault(text, parts.items.back(), parsed.offset);
    if (const pugi::xml_node title = parts.channel.child("title"))
        channelTitle = WithoutControlCharacters(ContentOf(title, true));
    const std::size_t finished = parts.items.size() - (lastUnfinished ? 1 : 0);
    for (std::size_t i = 0; i < finished; ++i) {
        PodcastEpisode episode;
        if (ReadEpisode(parts.items[i], episode))
            episodes.push_back(std::move(episode));
    }
    if (report != nullptr) {
        report->itemTags = static_cast<std::int32_t>(parts.items.size());
        report->episodesExtracted = static_cast<std::int32_t>(episodes.size());
        if (!parsed && report->errorText.empty())
            report->errorText = ParseFault(parsed);
    }
    return !episodes.empty();
}

bool FetchAndParseFeed(const std::wstring& feedUrl, const std::wstring& userName, const std::wstring& password,
    std::wstring& channelTitle, std::vector<PodcastEpisode>& episodes, FeedFetchReport* report)
{
    episodes.clear();
    FeedFetchReport scratch; // carries the answer's charset to the parse
    FeedFetchReport& out = report != nullptr ? *report : scratch;
    const std::string body = HttpGetFeedBytes(feedUrl, userName, password, &out);
    return !body.empty() && ParseFeed(body, channelTitle, episodes, &out);
}

std::wstring HtmlToPlainText(const std::wstring& html)
{
    std::wstring text = ReplaceTags(html, L"<br", L"\n");
    text = ReplaceAll(text, L"</p>", L"\n\n");
    text = ReplaceAll(text, L"</div>", L"\n");
    text = ReplaceTags(text, L"<", L"");
    // Tags are gone by now, so a "<" decoded here stays in the text.
    static constexpr std::wstring_view references[][2] = {{L"&nbsp;", L" "}, {L"&amp;", L"&"},
        {L"&quot;", L"\""}, {L"&apos;", L"'"}, {L"&lt;", L"<"}, {L"&gt;", L">"}, {L"&#39;", L"'"}};
    for (const auto& [reference, character] : references)
        text = ReplaceAll(text, reference, character);
    return WithCrLfLines(text);
}
