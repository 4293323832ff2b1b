#include "online/RssParse.h"

#include "platform/system/TextHelpers.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <iterator>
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

// A reference "&#233;" or "&#xE9;" at the start of text: its character appended to out and its
// length returned; 0 (and nothing appended) when there is none or it names no character.
std::size_t NumericReference(std::string_view text, std::string& out)
{
    const std::size_t end = text.find(';');
    if (!text.starts_with("&#") || end == std::string_view::npos || end < 3 || end > 10)
        return 0;
    const bool hex = text[2] == 'x' || text[2] == 'X';
    const std::string_view digits = text.substr(hex ? 3 : 2, end - (hex ? 3 : 2));
    unsigned long value = 0;
    const auto [stop, fault] = std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
    if (fault != std::errc() || stop != digits.data() + digits.size() || value == 0 || value > 0x10FFFF
        || (value >= 0xD800 && value < 0xE000))
        return 0;
    out += WideToUtf8(std::wstring(1, static_cast<wchar_t>(value)));
    return end + 1;
}

// Feeds escape text inside CDATA sections too ("Tom &amp; Jerry"), so their references are
// decoded like those outside.
std::string DecodedCdata(std::string_view text)
{
    static constexpr std::string_view named[][2] = {{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""},
        {"&apos;", "'"}, {"&nbsp;", " "}};
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const std::string_view rest = text.substr(at);
        const auto known = std::find_if(std::begin(named), std::end(named),
            [&](const auto& reference) { return rest.starts_with(reference[0]); });
        if (known != std::end(named)) {
            out += (*known)[1];
            at += (*known)[0].size() - 1;
        } else if (const std::size_t length = NumericReference(rest, out)) {
            at += length - 1;
        } else {
            out += text[at];
        }
    }
    return out;
}

// The element's content: its text and CDATA sections joined, and any markup inside written back
// out, since descriptions carry HTML that is turned into plain text later.
std::wstring ContentOf(const pugi::xml_node& element)
{
    std::string content;
    for (const pugi::xml_node& child : element.children()) {
        if (child.type() == pugi::node_pcdata) {
            content += child.value();
        } else if (child.type() == pugi::node_cdata) {
            content += DecodedCdata(child.value());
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
pugi::xml_node LastNode(const pugi::xml_document& document)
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

bool ReadEpisode(const pugi::xml_node& item, PodcastEpisode& episode)
{
    const char* url = item.child("enclosure").attribute("url").value();
    if (!IsHttpUrl(url))
        return false;
    episode.title = ContentOf(item.child("title"));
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

// Every occurrence replaced, also one that a replacement completes ("&amp;amp;" ends as "&").
// Built in one pass, since a hostile description may hold a great many of them.
std::wstring ReplaceAll(const std::wstring& text, std::wstring_view from, std::wstring_view to)
{
    std::wstring out;
    out.reserve(text.size());
    for (const wchar_t c : text) {
        out += c;
        if (out.size() >= from.size() && std::wstring_view(out).substr(out.size() - from.size()) == from) {
            out.resize(out.size() - from.size());
            out += to;
        }
    }
    return out;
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
    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_buffer(body.data(), body.size(), pugi::parse_default, pugi::encoding_auto);
    const FeedParts parts = FindFeedParts(document);
    // A feed with a fault keeps the items read before it, but not the last one when the fault
    // cut it short.
    const bool lastUnfinished = !parsed && !parts.items.empty() && Encloses(parts.items.back(), LastNode(document));
    if (const pugi::xml_node title = parts.channel.child("title"))
        channelTitle = ContentOf(title);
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
    const std::string body = HttpGetFeedBytes(feedUrl, userName, password, report);
    return !body.empty() && ParseFeed(body, channelTitle, episodes, report);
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
