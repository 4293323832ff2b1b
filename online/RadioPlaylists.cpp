#include "online/RadioPlaylists.h"

#include "platform/net/HttpClient.h"
#include "platform/system/TextHelpers.h"

#include <algorithm>
#include <map>
#include <string>

namespace {

// More streams than any station offers; a hostile list is not read to its end.
constexpr std::size_t MaxPlsStreams = 1000;

template <typename Char>
bool StartsWithLowerCase(std::basic_string_view<Char> text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const Char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<Char>(text[i] - 'A' + 'a') : text[i];
        if (c != static_cast<Char>(prefix[i]))
            return false;
    }
    return true;
}

// An entry line names a stream: it starts with "http" as written, then a full http(s) scheme.
bool IsStreamLine(std::string_view line)
{
    return line.size() >= 4 && line.substr(0, 4) == "http" && IsHttpUrl(line);
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    return text;
}

// An M3U line without its leading blanks and its trailing blanks and carriage return.
std::string_view TrimM3uLine(std::string_view line)
{
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}

std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(TrimM3uLine(text.substr(start, end - start)));
        start = end + 1;
    }
    return lines;
}

bool IsPls(std::string_view text, const std::string& lower)
{
    return text.size() >= 10 && lower.find("[playlist]") != std::string::npos;
}

std::wstring StreamLabel(std::size_t number)
{
    return L"Stream " + std::to_wstring(number);
}

// A title that reads as nothing (blank, cut short by a zero byte, or only control characters)
// gives way to the numbered label.
std::wstring LabelOf(std::string_view title, std::size_t number)
{
    std::wstring label = WithoutControlCharacters(Utf8ToWide(title));
    return label.empty() ? StreamLabel(number) : label;
}

struct PlsEntry {
    std::string_view url;
    std::string_view title;
};

// The number after a "file" or "title" key name (any case) up to its '='; 0 when the line is no
// such key, and then the rest is left alone.
int PlsKeyNumber(std::string_view line, std::string_view name, std::string_view& value)
{
    if (!StartsWithLowerCase(line, name))
        return 0;
    const std::size_t equals = line.find('=');
    const std::string_view digits = TrimBlanks(line.substr(name.size(), equals - std::min(equals, name.size())));
    if (equals == std::string_view::npos || digits.empty() || digits.size() > 6 || digits[0] == '0'
        || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    value = TrimBlanks(line.substr(equals + 1));
    return std::stoi(std::string(digits));
}

// Every FileN in number order, past gaps in the numbering; the first of a repeated key wins.
std::vector<StreamCandidate> PlsEntries(std::string_view text)
{
    std::map<int, PlsEntry> numbered;
    for (const std::string_view line : Lines(text)) {
        std::string_view value;
        if (const int n = PlsKeyNumber(line, "file", value); n > 0 && numbered[n].url.empty())
            numbered[n].url = value;
        else if (const int t = PlsKeyNumber(line, "title", value); t > 0 && numbered[t].title.empty())
            numbered[t].title = value;
    }
    std::vector<StreamCandidate> entries;
    for (const auto& [n, entry] : numbered) {
        if (entries.size() >= MaxPlsStreams)
            break;
        if (IsHttpUrl(entry.url))
            entries.push_back({Utf8ToWide(entry.url), LabelOf(entry.title, static_cast<std::size_t>(n))});
    }
    return entries;
}

constexpr std::size_t ExtinfPrefixLength = 8; // "#EXTINF:"

template <typename Char>
std::size_t TitleStartAfterAttributes(std::basic_string_view<Char> line)
{
    bool quoted = false;
    for (std::size_t at = ExtinfPrefixLength; at < line.size(); ++at) {
        if (line[at] == Char('"'))
            quoted = !quoted;
        else if (line[at] == Char(',') && !quoted)
            return at + 1;
    }
    // A lone quote is part of no attribute: the line reads as lists without attributes do.
    const std::size_t comma = quoted ? line.find(Char(','), ExtinfPrefixLength) : std::basic_string_view<Char>::npos;
    return comma == std::basic_string_view<Char>::npos ? comma : comma + 1;
}

std::vector<StreamCandidate> M3uEntries(std::string_view text)
{
    std::vector<StreamCandidate> entries;
    std::string_view pendingTitle;
    for (const std::string_view line : Lines(text)) {
        if (line.size() >= ExtinfPrefixLength && line.substr(0, ExtinfPrefixLength) == "#EXTINF:") {
            const std::size_t title = ExtinfTitleStart(line);
            if (title < line.size())
                pendingTitle = line.substr(title);
        } else if (IsStreamLine(line)) {
            entries.push_back({Utf8ToWide(line), LabelOf(pendingTitle, entries.size() + 1)});
            pendingTitle = {};
        }
    }
    return entries;
}

} // namespace

std::size_t ExtinfTitleStart(std::string_view line)
{
    return TitleStartAfterAttributes(line);
}

std::size_t ExtinfTitleStart(std::wstring_view line)
{
    return TitleStartAfterAttributes(line);
}

bool IsHttpAddress(std::wstring_view url)
{
    return StartsWithLowerCase(url, "http://") || StartsWithLowerCase(url, "https://");
}

bool IsPlaylistUrl(std::wstring_view url)
{
    std::wstring lower(url.substr(0, std::min(url.find(L'?'), url.size())));
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; });
    return (lower.size() >= 5 && (lower.ends_with(L".m3u") || lower.ends_with(L".pls")))
        || (lower.size() >= 6 && lower.ends_with(L".m3u8"));
}

std::string ExtractFirstStreamUrl(std::string_view playlist)
{
    const std::string lower = AsciiLowered(playlist);
    if (IsPls(playlist, lower)) {
        const std::vector<StreamCandidate> entries = PlsEntries(playlist);
        if (!entries.empty())
            return WideToUtf8(entries.front().url);
    }
    for (const std::string_view line : Lines(playlist))
        if (IsStreamLine(line))
            return std::string(line);
    return {};
}

std::vector<StreamCandidate> ParsePlaylistEntries(std::string_view playlist)
{
    const std::string lower = AsciiLowered(playlist);
    if (IsPls(playlist, lower)) {
        std::vector<StreamCandidate> entries = PlsEntries(playlist);
        if (!entries.empty())
            return entries;
    }
    return M3uEntries(playlist);
}
