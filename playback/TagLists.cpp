/*
 * Parses the text blocks the audio library returns, working on views and copying only the value
 * found. KeyValueListView bounds a raw key-value block for ForEachListItem and FindKeyValueTag,
 * and GetHeaderValue walks header lines through HeaderLineValue. For radio metadata,
 * ParseStreamTitle extracts the raw field, SplitStreamTitle divides it and NowPlayingText picks
 * what to show. Keys and header names match by StartsWithNoCase, which folds ASCII letters only.
 */
#include "playback/TagLists.h"

#include <cstring>

namespace {

char LowerAsciiChar(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The text between the double quote at open and the next one; false without a closing quote.
bool QuotedAfter(std::string_view text, std::size_t open, std::string& value)
{
    const std::size_t close = text.find('"', open + 1);
    if (close == std::string_view::npos)
        return false;
    value = std::string(text.substr(open + 1, close - open - 1));
    return true;
}

// The line's value when it is the named header.
bool HeaderLineValue(std::string_view line, std::string_view name, std::string& value)
{
    if (!StartsWithNoCase(line, name) || line.size() <= name.size() || line[name.size()] != ':')
        return false;
    std::string_view rest = line.substr(name.size() + 1);
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
    // Only spaces after the colon are skipped, and the value stops at CR, so "icy-br: 128\r" gives
    // "128".
    value = std::string(rest.substr(0, rest.find('\r')));
    return true;
}

} // namespace

std::string_view KeyValueListView(const char* block)
{
    if (block == nullptr)
        return {};
    std::size_t length = 0;
    // Each step skips one string and its NUL: for "A=1\0B=2\0\0" length goes 0, 4, 8 and stops at
    // the empty string, giving an 8-byte view.
    while (block[length] != '\0')
        length += std::strlen(block + length) + 1;
    return std::string_view(block, length);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (LowerAsciiChar(text[i]) != LowerAsciiChar(prefix[i]))
            return false;
    }
    return true;
}

std::string FindKeyValueTag(std::string_view list, std::string_view key)
{
    std::string value;
    ForEachListItem(list, [&](std::string_view item) {
        // The key must be followed at once by '=', so key TITLE does not match "TITLESORT=x"; the
        // first match ends the walk.
        if (!StartsWithNoCase(item, key) || item.size() <= key.size() || item[key.size()] != '=')
            return true;
        value = std::string(item.substr(key.size() + 1));
        return false;
    });
    return value;
}

std::string GetHeaderValue(std::string_view headers, std::string_view name)
{
    headers = headers.substr(0, headers.find('\0'));
    std::string value;
    while (!headers.empty()) {
        const std::size_t end = headers.find('\n');
        if (HeaderLineValue(headers.substr(0, end), name, value))
            return value;
        // A last line without LF ends the loop by emptying the view.
        headers.remove_prefix(end == std::string_view::npos ? headers.size() : end + 1);
    }
    return {};
}

std::string ParseStreamTitle(std::string_view meta, std::string_view name)
{
    const std::string single = std::string(name) + "='";
    std::size_t at = meta.find(single);
    if (at != std::string_view::npos) {
        const std::string_view rest = meta.substr(at + single.size());
        // "StreamTitle='A - B';StreamUrl='';" gives "A - B", since the value ends at the first
        // "';".
        const std::size_t end = rest.find("';");
        if (end != std::string_view::npos)
            return std::string(rest.substr(0, end));
        // Without "';", the single-quoted value counts only when the metadata ends in a quote;
        // otherwise the double-quoted form is tried.
        if (!rest.empty() && rest.back() == '\'')
            return std::string(rest.substr(0, rest.size() - 1));
    }
    const std::string doubled = std::string(name) + "=\"";
    at = meta.find(doubled);
    std::string value;
    if (at != std::string_view::npos)
        QuotedAfter(meta, at + doubled.size() - 1, value);
    return value;
}

bool ParseStreamTitleAttributes(std::string_view text, std::string& artist, std::string& title)
{
    constexpr std::string_view TextAttribute = " - text=\"";
    const std::size_t at = text.size() >= TextAttribute.size() ? text.find(TextAttribute) : std::string_view::npos;
    if (at != std::string_view::npos) {
        // The artist is set even when the title's closing quote is missing and false is returned.
        artist = std::string(text.substr(0, at));
        return QuotedAfter(text, at + TextAttribute.size() - 1, title);
    }
    constexpr std::string_view TitleAttribute = "title=\"";
    constexpr std::string_view ArtistAttribute = "artist=\"";
    const std::size_t titleAt = text.find(TitleAttribute);
    if (text.size() < TitleAttribute.size() || titleAt == std::string_view::npos)
        return false;
    // The title attribute with its closing quote decides the form; a missing artist attribute
    // leaves artist as it was.
    if (!QuotedAfter(text, titleAt + TitleAttribute.size() - 1, title))
        return false;
    const std::size_t artistAt = text.find(ArtistAttribute);
    if (artistAt != std::string_view::npos)
        QuotedAfter(text, artistAt + ArtistAttribute.size() - 1, artist);
    return true;
}

bool SplitStreamTitle(std::string_view text, std::string& artist, std::string& title)
{
    artist.clear();
    title.clear();
    const bool attributes = ParseStreamTitleAttributes(text, artist, title);
    // False with an artist set means an unclosed text="..." was seen; it is returned artist-only,
    // without the dash split.
    if (attributes || !artist.empty())
        return attributes;
    const std::size_t dash = text.size() > 2 ? text.find(" - ") : std::string_view::npos;
    if (dash != std::string_view::npos) {
        artist = std::string(text.substr(0, dash));
        // Only the first " - " splits: "A - B - C" gives artist "A" and title "B - C".
        title = std::string(text.substr(dash + 3));
        return false;
    }
    title = std::string(text);
    return false;
}

std::string NowPlayingText(std::string_view streamTitle)
{
    std::string artist;
    std::string title;
    const bool attributes = SplitStreamTitle(streamTitle, artist, title);
    if (!artist.empty() && !title.empty())
        return artist + " - " + title;
    if (!title.empty())
        return title;
    // The raw text comes back when no title came out of a non-attribute text, such as "Band - " or
    // an unclosed text="...".
    return attributes ? artist : std::string(streamTitle);
}
