#include "online/RssParse.h"

#include "online/FeedText.h"
#include "platform/system/TextHelpers.h"

#include <pugixml.hpp>

#include <algorithm>
#include <initializer_list>
#include <optional>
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
// outside.
std::wstring ContentOf(const pugi::xml_node& element)
{
    std::string content;
    for (const pugi::xml_node& child : element.children()) {
        if (child.type() == pugi::node_pcdata) {
            content += child.value();
        } else if (child.type() == pugi::node_cdata) {
            content += DecodeHtmlReferences(child.value());
        } else if (child.type() == pugi::node_element) {
            std::ostringstream markup;
            child.print(markup, "", pugi::format_raw);
            content += markup.str();
        }
    }
    return Utf8ToWide(WithWindows1252Meanings(content));
}

// The text of a title at any depth, in document order, without the markup around it: an
// unescaped tag in a title ("A<br>B", also what a fault in the XML left of it) is no part of
// the name, and a line break parts words. pugixml's walk is a loop, so depth costs no stack.
class TitleTextWalker : public pugi::xml_tree_walker {
public:
    std::string text;

    bool for_each(pugi::xml_node& node) override
    {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
            text += DecodeHtmlReferences(node.value());
        else if (IsElement(node, "br"))
            text += '\n';
        return true;
    }
};

// Titles are HTML text ("Caf&eacute;", "&amp;nbsp;"), so their references are decoded once more
// than the XML reader did; they are shown on one line and spoken.
std::wstring TitleOf(pugi::xml_node element)
{
    TitleTextWalker walker;
    element.traverse(walker);
    return WithoutControlCharacters(Utf8ToWide(WithWindows1252Meanings(walker.text)));
}

std::string_view TrimmedBlanks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool TypeIsAny(std::string_view type, std::initializer_list<std::string_view> kinds)
{
    return std::any_of(kinds.begin(), kinds.end(), [&](std::string_view kind) { return type == kind; });
}

// What the enclosure's type says: an episode (audio, video, a stream playlist), not one (a cover
// image, a transcript, a document), or nothing (no type, or one that names no kind).
std::optional<bool> MediaByType(std::string_view written)
{
    const std::string type = AsciiLowered(TrimmedBlanks(written.substr(0, written.find(';'))));
    if (type.empty() || TypeIsAny(type, {"application/octet-stream", "binary/octet-stream", "application/binary",
                                              "application/download", "application/x-download", "application/force-download",
                                              "application/unknown", "application/x-unknown"}))
        return std::nullopt;
    if (type.starts_with("audio/") || type.starts_with("video/"))
        return true;
    return TypeIsAny(type, {"application/ogg", "application/mp4", "application/x-mpegurl", "application/vnd.apple.mpegurl"});
}

// Without a telling type, an address whose file is plainly no sound (an image, a document, a
// transcript) is no episode; any other, with an extension of sound or video or none, is kept.
bool MediaByAddress(std::string_view url)
{
    std::string_view path = url.substr(0, url.find_first_of("?#"));
    path.remove_prefix(std::min(path.rfind('/') + 1, path.size()));
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return true;
    const std::string extension = AsciiLowered(path.substr(dot + 1));
    return !TypeIsAny(extension, {"jpg", "jpeg", "png", "gif", "webp", "bmp", "svg", "tif", "tiff", "ico", "heic", "avif",
                                     "pdf", "txt", "htm", "html", "xml", "json", "epub", "zip", "torrent", "srt", "vtt"});
}

// The address of the item's first enclosure of sound or video, blanks around it trimmed.
std::string EpisodeAddress(const pugi::xml_node& item)
{
    for (const pugi::xml_node& enclosure : item.children("enclosure")) {
        const std::string_view url = TrimmedBlanks(enclosure.attribute("url").value());
        if (IsHttpUrl(url) && MediaByType(enclosure.attribute("type").value()).value_or(MediaByAddress(url)))
            return std::string(url);
    }
    return {};
}

bool ReadEpisode(const pugi::xml_node& item, PodcastEpisode& episode)
{
    const std::string url = EpisodeAddress(item);
    if (url.empty())
        return false;
    episode.title = TitleOf(item.child("title"));
    episode.description = ContentOf(item.child("description"));
    episode.audioUrl = Utf8ToWide(url);
    episode.pubDate = ContentOf(item.child("pubDate"));
    return !episode.title.empty();
}

// An item starts at "<item" followed by the end of the name, not at "<items" or "<itemCount".
std::size_t NextItemStart(std::string_view text, std::size_t from)
{
    for (std::size_t at = text.find("<item", from); at != std::string_view::npos; at = text.find("<item", at + 1)) {
        const char next = at + 5 < text.size() ? text[at + 5] : '\0';
        if (next == '>' || next == '/' || next == ' ' || next == '\t' || next == '\r' || next == '\n')
            return at;
    }
    return std::string_view::npos;
}

struct ReadItems {
    std::vector<PodcastEpisode> episodes;
    std::int32_t items = 0;
    std::int32_t damaged = 0;
};

// The items of a feed with a fault in its XML, each read on its own, so that one fault loses no
// more than the item it is in: an item runs from its start to its "</item>", or to the next
// item's start when that comes first (an item never closed). One that is no XML alone is damaged.
ReadItems ReadItemsOneByOne(std::string_view text)
{
    ReadItems read;
    // Both searches only move forward, so a hostile feed of item starts alone is read in linear time.
    std::size_t close = text.find("</item>");
    for (std::size_t start = NextItemStart(text, 0); start != std::string_view::npos;) {
        const std::size_t next = NextItemStart(text, start + 1);
        if (close != std::string_view::npos && close < start)
            close = text.find("</item>", start);
        const bool closed = close != std::string_view::npos && close < next;
        const std::string_view piece = text.substr(start, closed ? close + 7 - start : next - start);
        ++read.items;
        pugi::xml_document document;
        PodcastEpisode episode;
        if (!closed || !document.load_buffer(piece.data(), piece.size(), pugi::parse_default, pugi::encoding_utf8))
            ++read.damaged;
        else if (ReadEpisode(document.first_child(), episode))
            read.episodes.push_back(std::move(episode));
        start = next;
    }
    return read;
}

ReadItems ReadWholeItems(const std::vector<pugi::xml_node>& items)
{
    ReadItems read;
    read.items = static_cast<std::int32_t>(items.size());
    for (const pugi::xml_node& item : items) {
        PodcastEpisode episode;
        if (ReadEpisode(item, episode))
            read.episodes.push_back(std::move(episode));
    }
    return read;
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
    // A fault leaves the channel's title to what was read before it.
    const FeedParts parts = FindFeedParts(document);
    if (const pugi::xml_node title = parts.channel.child("title"))
        channelTitle = TitleOf(title);
    ReadItems read = parsed ? ReadWholeItems(parts.items) : ReadItemsOneByOne(text);
    episodes = std::move(read.episodes);
    if (report != nullptr) {
        report->itemTags = read.items;
        report->episodesExtracted = static_cast<std::int32_t>(episodes.size());
        report->malformed = !parsed;
        report->damagedItems = read.damaged;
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
    // Then the rest of HTML's references ("&hellip;", "&#8217;").
    return WithCrLfLines(Utf8ToWide(DecodeHtmlReferences(WideToUtf8(text))));
}
