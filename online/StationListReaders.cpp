#include "online/StationListReaders.h"

#include "online/RadioPlaylists.h"
#include "platform/system/AnsiCodePage.h"
#include "platform/system/TextHelpers.h"

#include <algorithm>
#include <optional>

namespace {

constexpr std::size_t MaxLineBytes = 4095;
constexpr std::size_t MaxUrlChars = 4095;
constexpr std::size_t MaxTitleChars = 511;
constexpr std::size_t MaxPlsStations = 1000;

wchar_t LowerAsciiWide(wchar_t c)
{
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

bool EqualsAsciiNoCase(std::wstring_view a, std::wstring_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
        return LowerAsciiWide(x) == LowerAsciiWide(y);
    });
}

bool StartsWithAsciiNoCase(std::wstring_view text, std::wstring_view prefix)
{
    return text.size() >= prefix.size() && EqualsAsciiNoCase(text.substr(0, prefix.size()), prefix);
}

std::wstring_view Trim(std::wstring_view text, std::wstring_view leading, std::wstring_view trailing)
{
    const std::size_t first = text.find_first_not_of(leading);
    if (first == std::wstring_view::npos)
        return {};
    text.remove_prefix(first);
    const std::size_t last = text.find_last_not_of(trailing);
    return last == std::wstring_view::npos ? std::wstring_view() : text.substr(0, last + 1);
}

// UTF-16 code units as characters; a surrogate without its partner becomes U+FFFD.
std::wstring JoinSurrogates(const std::vector<char32_t>& units)
{
    std::wstring wide;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t unit = units[i];
        const bool high = unit >= 0xD800 && unit < 0xDC00;
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
            wide += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (units[++i] - 0xDC00));
        else
            wide += static_cast<wchar_t>(unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit);
    }
    return wide;
}

// UTF-16 text (by its byte-order mark) as UTF-8; anything else as it stands, without a UTF-8
// byte-order mark.
std::string WithoutByteOrderMark(std::string_view bytes)
{
    const bool little = bytes.substr(0, 2) == "\xFF\xFE";
    if (little || bytes.substr(0, 2) == "\xFE\xFF") {
        std::vector<char32_t> units;
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            const auto lo = static_cast<unsigned char>(bytes[little ? i : i + 1]);
            const auto hi = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
            units.push_back(static_cast<char32_t>(lo | (hi << 8)));
        }
        return WideToUtf8(JoinSurrogates(units));
    }
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    return std::string(bytes);
}

// UTF-8 when the line is valid UTF-8, else the ANSI code page; nothing when neither fits.
std::optional<std::wstring> DecodeLine(std::string_view line)
{
    if (IsValidUtf8(line))
        return Utf8ToWide(line);
    return AnsiToWide(line);
}

std::vector<std::string_view> RawLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The INI values of the [playlist] section, keys lower-cased; the first of a repeated key wins.
std::vector<std::pair<std::wstring, std::wstring>> PlaylistSection(const std::string& text, int& skipped)
{
    std::vector<std::pair<std::wstring, std::wstring>> values;
    bool inSection = false;
    for (const std::string_view raw : RawLines(text)) {
        const std::optional<std::wstring> decoded = raw.size() > MaxLineBytes ? std::nullopt : DecodeLine(raw);
        if (!decoded) {
            skipped += inSection ? 1 : 0;
            continue;
        }
        const std::wstring_view line = Trim(*decoded, L" \t\r", L" \t\r");
        if (!line.empty() && line.front() == L'[') {
            inSection = EqualsAsciiNoCase(Trim(line.substr(1, line.find(L']') - 1), L" \t", L" \t"), L"playlist");
            continue;
        }
        const std::size_t equals = line.find(L'=');
        if (!inSection || equals == std::wstring_view::npos)
            continue;
        std::wstring key(Trim(line.substr(0, equals), L" \t", L" \t"));
        std::transform(key.begin(), key.end(), key.begin(), LowerAsciiWide);
        values.emplace_back(std::move(key), std::wstring(Trim(line.substr(equals + 1), L" \t", L" \t")));
    }
    return values;
}

std::wstring Value(const std::vector<std::pair<std::wstring, std::wstring>>& values, const std::wstring& key)
{
    for (const auto& [name, value] : values)
        if (name == key)
            return value;
    return {};
}

// The number of a "fileN" key (already lower-cased, N without leading zeros), 0 for other keys.
int FileNumber(std::wstring_view key)
{
    if (key.size() < 5 || key.size() > 13 || key.substr(0, 4) != L"file" || key[4] == L'0')
        return 0;
    int number = 0;
    for (const wchar_t c : key.substr(4)) {
        if (c < L'0' || c > L'9')
            return 0;
        number = number * 10 + (c - L'0');
    }
    return number;
}

// The numbers of the fileN keys present, in order and once each: a list with gaps in its
// numbering is read past them.
std::vector<int> FileNumbers(const std::vector<std::pair<std::wstring, std::wstring>>& values)
{
    std::vector<int> numbers;
    for (const auto& [name, value] : values)
        if (const int number = FileNumber(name); number > 0 && !value.empty())
            numbers.push_back(number);
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    if (numbers.size() > MaxPlsStations)
        numbers.resize(MaxPlsStations);
    return numbers;
}

bool HasControlCharacter(std::wstring_view text)
{
    return std::any_of(text.begin(), text.end(), IsControlCharacter);
}

// An address that a station can be reached at: http or https, within the length limit, and
// without control characters (a CR inside it would split a request line).
bool IsStationAddress(std::wstring_view url)
{
    return IsHttpAddress(url) && url.size() <= MaxUrlChars && !HasControlCharacter(url);
}

// What an M3U reader keeps between lines.
struct M3uState {
    StationListContents contents;
    std::wstring pendingTitle;
};

void ReadM3uLine(std::wstring_view line, M3uState& state)
{
    if (StartsWithAsciiNoCase(line, L"#EXTINF:")) {
        const std::size_t title = ExtinfTitleStart(line);
        if (title != std::wstring_view::npos)
            state.pendingTitle = Trim(line.substr(title), L" \t", L"");
    } else if (!line.empty() && line.front() == L'#') {
        return;
    } else if (IsStationAddress(line)) {
        const std::wstring url(line);
        const std::wstring title = WithoutControlCharacters(state.pendingTitle).substr(0, MaxTitleChars);
        state.contents.stations.push_back({title.empty() ? url : title, url});
        state.pendingTitle.clear();
    } else {
        ++state.contents.skipped;
        state.pendingTitle.clear();
    }
}

} // namespace

StationListContents ReadPlsStationList(std::string_view bytes)
{
    StationListContents contents;
    const auto values = PlaylistSection(WithoutByteOrderMark(bytes), contents.skipped);
    for (const int n : FileNumbers(values)) {
        const std::wstring url = Value(values, L"file" + std::to_wstring(n));
        if (!IsStationAddress(url)) {
            ++contents.skipped;
            continue;
        }
        const std::wstring title =
            WithoutControlCharacters(Value(values, L"title" + std::to_wstring(n))).substr(0, MaxTitleChars);
        contents.stations.push_back({title.empty() ? url : title, url});
    }
    return contents;
}

StationListContents ReadM3uStationList(std::string_view bytes)
{
    M3uState state;
    const std::string text = WithoutByteOrderMark(bytes);
    for (const std::string_view raw : RawLines(text)) {
        // A line past the limit is no entry of a station list; it is dropped whole rather than
        // read as pieces that could pass for addresses.
        const std::optional<std::wstring> decoded = raw.size() > MaxLineBytes ? std::nullopt : DecodeLine(raw);
        if (!decoded) {
            ++state.contents.skipped;
            state.pendingTitle.clear();
            continue;
        }
        const std::wstring_view line = Trim(*decoded, L" \t", L"\t\n\r ");
        if (!line.empty())
            ReadM3uLine(line, state);
    }
    return std::move(state.contents);
}

bool IsPlsPath(const std::wstring& path)
{
    const std::size_t dot = path.rfind(L'.');
    return dot != std::wstring::npos && EqualsAsciiNoCase(std::wstring_view(path).substr(dot), L".pls");
}
