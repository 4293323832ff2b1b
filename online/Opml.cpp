#include "online/Opml.h"

#include "online/FeedText.h"
#include "platform/net/HttpClient.h"
#include "platform/system/AtomicFileWrite.h"
#include "platform/system/TextHelpers.h"

#include <pugixml.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

constexpr std::streamoff MaxOpmlBytes = 10 << 20;

std::string Trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

// The first value of the attribute that is not blank, its name matched without regard to case
// as other readers match it ("xmlURL", "Text"); exporters pad values with blanks and line breaks,
// which go.
std::string Attribute(const pugi::xml_node& outline, std::string_view name)
{
    for (const pugi::xml_attribute& attribute : outline.attributes()) {
        if (AsciiLowered(attribute.name()) != name)
            continue;
        if (std::string value = Trimmed(attribute.value()); !value.empty())
            return value;
    }
    return {};
}

// An outline with a feed address, whatever its type: blogging platforms write their feeds as
// "link" outlines with an xmlUrl.
void ReadOutline(const pugi::xml_node& outline, std::vector<OpmlFeedEntry>& feeds)
{
    const std::string url = Attribute(outline, "xmlurl");
    // Only what can be fetched becomes a subscription.
    if (!IsHttpUrl(url))
        return;
    std::string name = Attribute(outline, "text");
    if (name.empty())
        name = Attribute(outline, "title");
    // "&#146;" is a quote, as in feeds; the XML reader made it a control character.
    feeds.push_back({WithoutControlCharacters(Utf8ToWide(WithWindows1252Meanings(name))), Utf8ToWide(url)});
}

// Collects the feed outlines in document order, at any depth (folders hold feeds); pugixml's
// walker is iterative.
class OpmlOutlineWalker : public pugi::xml_tree_walker {
public:
    std::vector<OpmlFeedEntry> feeds;

    bool for_each(pugi::xml_node& node) override
    {
        if (node.type() == pugi::node_element && std::string_view(node.name()) == "outline")
            ReadOutline(node, feeds);
        return true;
    }
};

// The end of the start tag at text[start] (its '>'), quoted values passed over; npos when a '<'
// or the end of the text comes first, which a whole tag never holds.
std::size_t TagEnd(std::string_view text, std::size_t start)
{
    char quote = '\0';
    for (std::size_t at = start + 1; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '<')
            return std::string_view::npos;
        if (quote != '\0')
            quote = c == quote ? '\0' : quote;
        else if (c == '"' || c == '\'')
            quote = c;
        else if (c == '>')
            return at;
    }
    return std::string_view::npos;
}

// The outlines of a file with a fault in its XML, each start tag read on its own, so that one
// fault costs only the outline it is in: a feed outline carries all it says in its tag.
std::vector<OpmlFeedEntry> ReadOutlinesOneByOne(std::string_view text)
{
    std::vector<OpmlFeedEntry> feeds;
    for (std::size_t start = text.find("<outline"); start != std::string_view::npos;
         start = text.find("<outline", start + 1)) {
        const std::size_t end = TagEnd(text, start);
        if (end == std::string_view::npos)
            continue;
        std::string tag(text.substr(start, end - start));
        if (!tag.ends_with('/'))
            tag += '/';
        tag += '>';
        pugi::xml_document document;
        if (document.load_buffer(tag.data(), tag.size(), pugi::parse_default, pugi::encoding_utf8)
            && std::string_view(document.first_child().name()) == "outline")
            ReadOutline(document.first_child(), feeds);
    }
    return feeds;
}

// Control characters cannot stand in an XML 1.0 attribute, not even as references.

std::string Escaped(const std::string& text, bool apostrophe)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += apostrophe ? "&apos;" : "'"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

std::vector<OpmlFeedEntry> ReadOpmlText(std::string_view bytes)
{
    const std::string text = FeedTextAsUtf8(bytes, {});
    pugi::xml_document document;
    if (!document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8))
        return ReadOutlinesOneByOne(text);
    OpmlOutlineWalker walker;
    document.traverse(walker);
    return std::move(walker.feeds);
}

std::vector<OpmlFeedEntry> ReadOpmlFeeds(const std::wstring& path)
{
    std::ifstream file(WideToUtf8(path), std::ios::binary | std::ios::ate);
    if (!file)
        return {};
    const std::streamoff size = file.tellg();
    if (size < 1 || size > MaxOpmlBytes)
        return {};
    std::string bytes(static_cast<std::size_t>(size), '\0');
    file.seekg(0);
    if (!file.read(bytes.data(), size))
        return {};
    return ReadOpmlText(bytes);
}

std::string FormatOpmlFile(const std::vector<PodcastSubscription>& subscriptions)
{
    std::string text = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"2.0\">\n  <head>\n"
                       "    <title>Larkspindle Podcast Subscriptions</title>\n  </head>\n  <body>\n";
    for (const PodcastSubscription& subscription : subscriptions)
        text += "    <outline type=\"rss\" text=\"" + Escaped(Utf8WithoutControls(subscription.name), true) + "\" xmlUrl=\""
            + Escaped(Utf8WithoutControls(subscription.feedUrl), false) + "\"/>\n";
    return text + "  </body>\n</opml>\n";
}

bool WriteOpmlFile(const std::wstring& path, const std::vector<PodcastSubscription>& subscriptions)
{
    return WriteFileAtomically(WideToUtf8(path), FormatOpmlFile(subscriptions));
}
