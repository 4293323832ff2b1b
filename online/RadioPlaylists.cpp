#include "online/RadioPlaylists.h"

#include "platform/net/HttpClient.h"
#include "platform/system/TextHelpers.h"

#include <algorithm>

namespace {

template <typename Char>
bool StartsWithNoCase(std::basic_string_view<Char> text, std::string_view prefix)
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

std::string Lower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

bool EndsWith(std::wstring_view text, std::wstring_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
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
std::string_view TrimLine(std::string_view line)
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
        lines.push_back(TrimLine(text.substr(start, end - start)));
        start = end + 1;
    }
    return lines;
}

bool IsPls(std::string_view text, const std::string& lower)
{
    return text.size() >= 10 && lower.find("[playlist]") != std::string::npos;
}

// The trimmed value after the first occurrence of key in the lower-cased copy, read from the
// original text up to the line's end; empty when the key is absent.
std::string_view PlsValue(std::string_view text, const std::string& lower, const std::string& key)
{
    const std::size_t at = lower.find(key);
    if (at == std::string::npos)
        return {};
    const std::size_t start = at + key.size();
    const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    return TrimBlanks(text.substr(start, end - start));
}

std::wstring StreamLabel(std::size_t number)
{
    return L"Stream " + std::to_wstring(number);
}

// A title that reads as nothing (blank, or cut short by a zero byte) gives way to the numbered label.
std::wstring LabelOf(std::string_view title, std::size_t number)
{
    std::wstring label = Utf8ToWide(title);
    return label.empty() ? StreamLabel(number) : label;
}

std::vector<StreamCandidate> PlsEntries(std::string_view text, const std::string& lower)
{
    std::vector<StreamCandidate> entries;
    for (int n = 1; n <= 20; ++n) {
        const std::string_view url = PlsValue(text, lower, "file" + std::to_string(n) + "=");
        if (!IsHttpUrl(url))
            continue;
        const std::string_view title = PlsValue(text, lower, "title" + std::to_string(n) + "=");
        entries.push_back({Utf8ToWide(url), LabelOf(title, static_cast<std::size_t>(n))});
    }
    return entries;
}

std::vector<StreamCandidate> M3uEntries(std::string_view text)
{
    std::vector<StreamCandidate> entries;
    std::string_view pendingTitle;
    for (const std::string_view line : Lines(text)) {
        if (line.size() >= 8 && line.substr(0, 8) == "#EXTINF:") {
            const std::size_t comma = line.find(',');
            if (comma != std::string_view::npos && comma + 1 < line.size())
                pendingTitle = line.substr(comma + 1);
        } else if (IsStreamLine(line)) {
            entries.push_back({Utf8ToWide(line), LabelOf(pendingTitle, entries.size() + 1)});
            pendingTitle = {};
        }
    }
    return entries;
}

} // namespace

bool IsHttpAddress(std::wstring_view url)
{
    return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
}

bool IsPlaylistUrl(std::wstring_view url)
{
    std::wstring lower(url.substr(0, std::min(url.find(L'?'), url.size())));
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; });
    return (lower.size() >= 5 && (EndsWith(lower, L".m3u") || EndsWith(lower, L".pls")))
        || (lower.size() >= 6 && EndsWith(lower, L".m3u8"));
}

std::string ExtractFirstStreamUrl(std::string_view playlist)
{
    const std::string lower = Lower(playlist);
    if (IsPls(playlist, lower) && lower.find("file1=") != std::string::npos) {
        const std::string_view first = PlsValue(playlist, lower, "file1=");
        if (IsHttpUrl(first))
            return std::string(first);
    }
    for (const std::string_view line : Lines(playlist))
        if (IsStreamLine(line))
            return std::string(line);
    return {};
}

std::vector<StreamCandidate> ParsePlaylistEntries(std::string_view playlist)
{
    const std::string lower = Lower(playlist);
    if (IsPls(playlist, lower)) {
        std::vector<StreamCandidate> entries = PlsEntries(playlist, lower);
        if (!entries.empty())
            return entries;
    }
    return M3uEntries(playlist);
}
