#include "playback/PlaylistFiles.h"

#include "platform/system/AnsiCodePage.h"
#include "platform/system/AtomicFileWrite.h"
#include "platform/system/PathLimit.h"
#include "platform/system/TextHelpers.h"
#include "playback/FolderScan.h"

// The reader is header-only here, compiled the same way as for the settings file.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t MaxPlsItems = 1000;
constexpr size_t MaxPlsValueLength = 4095;
constexpr std::wstring_view FileScheme = L"file://";
constexpr std::wstring_view LocalHost = L"localhost";
constexpr char HexDigits[] = "0123456789ABCDEF";
// The longest M3U line read, without its LF: the "file://" address of the longest path with
// every byte escaped, and a CR.
constexpr size_t MaxLineLength = FileScheme.size() + 3 * MaxPathLength + 1;

bool StartsWithLowerCaseWide(std::wstring_view text, std::wstring_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(), [](wchar_t p, wchar_t t) {
        return p == ((t >= L'A' && t <= L'Z') ? static_cast<wchar_t>(t - L'A' + L'a') : t);
    });
}

std::wstring LowerExtension(std::wstring_view path)
{
    std::wstring extension(GetPathExtension(path));
    for (wchar_t& c : extension) {
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return extension;
}

// Playlists are opened only when they are regular files: a pipe or device named ".m3u" would
// block the reader or never end.
bool IsRegularFile(const std::wstring& path)
{
    std::error_code error;
    return fs::is_regular_file(fs::path(WideToUtf8(path)), error);
}

bool IsFolder(const std::wstring& path)
{
    std::error_code error;
    return fs::is_directory(fs::path(WideToUtf8(path)), error);
}

std::wstring BaseFolderOf(const std::wstring& playlistPath)
{
    const size_t separator = playlistPath.rfind(L'/');
    return separator == std::wstring::npos ? std::wstring() : playlistPath.substr(0, separator + 1);
}

// Text without a declared encoding: UTF-8 when it is valid UTF-8, else the ANSI code page.
std::optional<std::wstring> DecodePlaylistText(std::string_view bytes)
{
    if (IsValidUtf8(bytes))
        return Utf8ToWide(bytes);
    return AnsiToWide(bytes);
}

int HexDigitValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// The local path of a "file://" address: the host must be empty or "localhost", and the
// percent-escaped bytes must form UTF-8 without a zero byte; none otherwise.
std::optional<std::wstring> LocalPathOfFileUrl(std::wstring_view url)
{
    const std::wstring_view rest = url.substr(FileScheme.size());
    const size_t pathStart = rest.find(L'/');
    if (pathStart == std::wstring_view::npos)
        return std::nullopt;
    const std::wstring_view host = rest.substr(0, pathStart);
    if (!host.empty() && !(host.size() == LocalHost.size() && StartsWithLowerCaseWide(host, LocalHost)))
        return std::nullopt;
    std::string bytes;
    for (size_t i = pathStart; i < rest.size(); ++i) {
        const int high = i + 2 < rest.size() && rest[i] == L'%' ? HexDigitValue(rest[i + 1]) : -1;
        const int low = high >= 0 ? HexDigitValue(rest[i + 2]) : -1;
        if (low >= 0) {
            bytes += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            bytes += WideToUtf8(rest.substr(i, 1));
        }
    }
    if (bytes.find('\0') != std::string::npos || !IsValidUtf8(bytes))
        return std::nullopt;
    return Utf8ToWide(bytes);
}

// The local path an entry text names, relative to base; none when it names nothing local.
std::optional<std::wstring> ResolveLocalEntry(const std::wstring& base, std::wstring text)
{
    if (StartsWithLowerCaseWide(text, FileScheme))
        return LocalPathOfFileUrl(text);
    if (!text.empty() && text.front() == L'/')
        return text;
    std::replace(text.begin(), text.end(), L'\\', L'/');
    return base + text;
}

bool IsSchemeCharacter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'+' || c == L'-'
        || c == L'.';
}

void AppendEntry(const std::wstring& base, const std::wstring& text, std::vector<std::wstring>& list)
{
    if (IsNetworkAddressEntry(text)) {
        list.push_back(text);
        return;
    }
    const std::optional<std::wstring> entry = ResolveLocalEntry(base, text);
    if (!entry)
        return;
    if (IsFolder(*entry))
        ScanFolderRecursive(*entry, list, 0);
    else
        list.push_back(*entry);
}

// One line, without its LF. A line longer than MaxLineLength is passed over and comes back empty:
// it names no file, and its pieces read as entries would name wrong ones.
bool ReadLine(std::filebuf& file, std::string& line)
{
    line.clear();
    bool read = false;
    bool tooLong = false;
    for (int c = file.sbumpc(); c != std::filebuf::traits_type::eof(); c = file.sbumpc()) {
        read = true;
        if (c == '\n')
            break;
        if (line.size() < MaxLineLength)
            line += static_cast<char>(c);
        else
            tooLong = true;
    }
    if (tooLong)
        line.clear();
    return read;
}

// Up to a zero byte (where a C string ends), without blanks in front and line ends behind.
std::string_view TrimLineUpToZero(std::string_view line)
{
    line = line.substr(0, line.find('\0'));
    const size_t last = line.find_last_not_of(" \t\r\n");
    if (last == std::string_view::npos)
        return {};
    line = line.substr(0, last + 1);
    return line.substr(line.find_first_not_of(" \t"));
}

// True when the reader gives the entry back as it stands: it splits lines at LF and trims blanks
// at both ends and a CR at the end; a CR elsewhere would end the line for other programs.
bool ReadsBackAsWritten(std::string_view entry)
{
    return entry.empty()
        || (entry.find_first_of("\r\n") == std::string_view::npos && !IsBlank(entry.front()) && !IsBlank(entry.back()));
}

bool IsUnreservedOrSlash(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~' || c == '/';
}

bool IsNoBreakOrBlank(unsigned char c)
{
    return c != '\r' && c != '\n' && !IsBlank(static_cast<char>(c));
}

std::string PercentEscaped(std::string_view text, bool (*keep)(unsigned char))
{
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (keep(byte)) {
            out += c;
        } else {
            out += '%';
            out += HexDigits[byte >> 4];
            out += HexDigits[byte & 0x0F];
        }
    }
    return out;
}

// The line that reads back as the item: a local path the reader would change becomes a
// "file://" address (which the reader decodes); in a web address, which the reader keeps as it
// stands, the line breaks and blanks are escaped, the only form an address can hold them in.
std::string M3uLineOf(const std::wstring& item)
{
    const std::string entry = WideToUtf8(item);
    if (ReadsBackAsWritten(entry))
        return entry;
    if (IsNetworkAddressEntry(item))
        return PercentEscaped(entry, IsNoBreakOrBlank);
    if (entry.front() == '/')
        return WideToUtf8(FileScheme) + PercentEscaped(entry, IsUnreservedOrSlash);
    return entry;
}

// The number of a "FileN" key (any letter case), 0 for other keys.
int PlsFileNumber(std::string_view key)
{
    if (key.size() < 5 || key.size() > 13 || !(key[0] == 'F' || key[0] == 'f') || (key[1] != 'i' && key[1] != 'I')
        || (key[2] != 'l' && key[2] != 'L') || (key[3] != 'e' && key[3] != 'E'))
        return 0;
    int number = 0;
    for (const char c : key.substr(4)) {
        if (c < '0' || c > '9' || number > 100'000'000)
            return 0;
        number = number * 10 + (c - '0');
    }
    return number;
}

// The values of every FileN key in number order, past gaps in the numbering, as the common
// players read them; no more than MaxPlsItems.
std::vector<const char*> PlsFileValues(const CSimpleIniA& ini)
{
    CSimpleIniA::TNamesDepend keys;
    ini.GetAllKeys("playlist", keys);
    std::vector<std::pair<int, const char*>> numbered;
    for (const auto& key : keys) {
        const int number = PlsFileNumber(key.pItem);
        const char* value = number > 0 ? ini.GetValue("playlist", key.pItem, nullptr) : nullptr;
        if (value != nullptr && *value != '\0')
            numbered.emplace_back(number, value);
    }
    std::stable_sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const char*> values;
    for (std::size_t i = 0; i < numbered.size() && values.size() < MaxPlsItems; ++i)
        if (i == 0 || numbered[i].first != numbered[i - 1].first)
            values.push_back(numbered[i].second);
    return values;
}

void SkipByteOrderMark(std::filebuf& file)
{
    char start[3] = {};
    const std::streamsize got = file.sgetn(start, 3);
    if (std::string_view(start, static_cast<size_t>(got)) != Utf8ByteOrderMark)
        file.pubseekpos(0);
}

} // namespace

bool IsNetworkAddressEntry(std::wstring_view text)
{
    const std::size_t colon = text.find(L"://");
    if (colon == std::wstring_view::npos || colon < 2 || StartsWithLowerCaseWide(text, FileScheme))
        return false;
    const bool letter = (text[0] >= L'a' && text[0] <= L'z') || (text[0] >= L'A' && text[0] <= L'Z');
    return letter && std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon), IsSchemeCharacter);
}

bool IsPlaylistFile(std::wstring_view path)
{
    const std::wstring extension = LowerExtension(path);
    return extension == L".m3u" || extension == L".m3u8" || extension == L".pls";
}

std::vector<std::wstring> ReadPlaylistFile(const std::wstring& path)
{
    if (path.find(L'.') == std::wstring::npos)
        return {};
    if (LowerExtension(path) == L".pls")
        return ReadPlsPlaylist(path);
    return ReadM3uPlaylist(path);
}

std::vector<std::wstring> ReadM3uPlaylist(const std::wstring& path)
{
    std::vector<std::wstring> list;
    std::filebuf file;
    if (!IsRegularFile(path) || !file.open(WideToUtf8(path), std::ios::in | std::ios::binary))
        return list;
    SkipByteOrderMark(file);
    const std::wstring base = BaseFolderOf(path);
    std::string raw;
    while (ReadLine(file, raw)) {
        const std::string_view line = TrimLineUpToZero(raw);
        if (line.empty() || line.front() == '#')
            continue;
        if (const std::optional<std::wstring> text = DecodePlaylistText(line))
            AppendEntry(base, *text, list);
    }
    return list;
}

std::vector<std::wstring> ReadPlsPlaylist(const std::wstring& path)
{
    std::vector<std::wstring> list;
    CSimpleIniA ini; // section and key names match without regard to case
    ini.SetUnicode(true);
    ini.SetQuotes(true);
    if (!IsRegularFile(path) || ini.LoadFile(WideToUtf8(path).c_str()) < 0)
        return list;
    const std::wstring base = BaseFolderOf(path);
    for (const char* value : PlsFileValues(ini)) {
        std::optional<std::wstring> text = DecodePlaylistText(value);
        if (!text)
            continue;
        if (text->size() > MaxPlsValueLength)
            text->resize(MaxPlsValueLength);
        AppendEntry(base, *text, list);
    }
    return list;
}

bool WriteM3uPlaylist(const std::wstring& path, const std::vector<std::wstring>& items)
{
    std::string content(Utf8ByteOrderMark);
    content += "#EXTM3U\r\n";
    for (const std::wstring& item : items) {
        content += M3uLineOf(item);
        content += "\r\n";
    }
    return WriteFileAtomically(WideToUtf8(path), content);
}

void AppendPathOrPlaylistEntries(const std::wstring& path, std::vector<std::wstring>& list)
{
    // A folder as one item could never play: its files come instead, sorted as Add Folder sorts
    // them.
    if (IsFolder(path)) {
        std::vector<std::wstring> files;
        ScanFolderRecursive(path, files, 0);
        std::sort(files.begin(), files.end());
        list.insert(list.end(), std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
        return;
    }
    if (!IsPlaylistFile(path)) {
        list.push_back(path);
        return;
    }
    std::vector<std::wstring> entries = ReadPlaylistFile(path);
    list.insert(list.end(), std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
}
