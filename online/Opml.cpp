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

// Collects the feed outlines in document order, at any depth (folders hold feeds); pugixml's
// walker is iterative.
class OpmlOutlineWalker : public pugi::xml_tree_walker {
public:
    std::vector<OpmlFeedEntry> feeds;
    pugi::xml_node lastFeed; // the outline of feeds.back()

    bool for_each(pugi::xml_node& node) override
    {
        if (node.type() != pugi::node_element || std::string_view(node.name()) != "outline")
            return true;
        const std::string url = FirstValue(node, "xmlUrl", "xmlurl");
        // Only what can be fetched becomes a subscription.
        if (IsHttpUrl(url)) {
            feeds.push_back({WithoutControlCharacters(Utf8ToWide(FirstValue(node, "text", "title"))), Utf8ToWide(url)});
            lastFeed = node;
        }
        return true;
    }

private:
    // Exporters pad values with blanks and line breaks; a blank value counts as missing.
    static std::string FirstValue(const pugi::xml_node& node, const char* name, const char* fallback)
    {
        const std::string value = Trimmed(node.attribute(name).value());
        return !value.empty() ? value : Trimmed(node.attribute(fallback).value());
    }

    static std::string Trimmed(std::string_view text)
    {
        const std::size_t first = text.find_first_not_of(" \t\r\n");
        if (first == std::string_view::npos)
            return {};
        return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
    }
};

pugi::xml_node LastOpmlNode(const pugi::xml_document& document)
{
    pugi::xml_node node = document;
    while (node.last_child())
        node = node.last_child();
    return node;
}

// True when the outline's start tag was closed before the fault: its attributes are whole, and the
// fault (a cut, a broken closing tag) came after it.
bool TagEndsBeforeFault(std::string_view text, const pugi::xml_node& outline, std::ptrdiff_t fault)
{
    const std::ptrdiff_t start = outline.offset_debug();
    if (start < 0 || fault < start || static_cast<std::size_t>(fault) >= text.size())
        return false;
    // The parser names the byte where it gave up, which may be the tag's own '>'.
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(fault - start) + 1).find('>')
        != std::string_view::npos;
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
    // A file with a fault keeps the outlines read before it.
    const pugi::xml_parse_result parsed =
        document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    OpmlOutlineWalker walker;
    document.traverse(walker);
    // A file cut off inside an outline's tag leaves that outline's address unfinished.
    if (!parsed && walker.lastFeed && walker.lastFeed == LastOpmlNode(document)
        && !TagEndsBeforeFault(text, walker.lastFeed, parsed.offset))
        walker.feeds.pop_back();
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
