// Where recordings go and what they are called.
#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <cwchar>
#include <fstream>

#include "core/AppSettings.h"
#include "platform/system/TextHelpers.h"
#include "playback/Recording.h"

namespace {

constexpr std::size_t NameChars = 256;
constexpr const wchar_t* DefaultTemplate = L"%Y-%m-%d_%H-%M-%S";

struct RecordingToken {
    const wchar_t* token;
    const wchar_t* code;
};

// In this order: "{minute}" goes before "{min}" is searched, "{second}" before "{sec}".
constexpr std::array<RecordingToken, 14> RecordingTokens = {{
    {L"{année}", L"%Y"}, {L"{annee}", L"%Y"}, {L"{mois}", L"%m"}, {L"{jour}", L"%d"},
    {L"{heure}", L"%H"}, {L"{minute}", L"%M"}, {L"{seconde}", L"%S"}, {L"{year}", L"%Y"},
    {L"{month}", L"%m"}, {L"{day}", L"%d"}, {L"{hour}", L"%H"}, {L"{min}", L"%M"},
    {L"{second}", L"%S"}, {L"{sec}", L"%S"},
}};

// The time formatted by the pattern, without '/' and control characters, which would move the
// file elsewhere or make a name the user cannot type; empty when nothing usable is left.
std::wstring FormatName(const std::wstring& pattern, const std::tm& now)
{
    std::array<wchar_t, NameChars> buffer{};
    std::size_t length = std::wcsftime(buffer.data(), buffer.size(), pattern.c_str(), &now);
    std::wstring name;
    for (std::size_t i = 0; i < length; ++i) {
        wchar_t c = buffer[i];
        if (c != L'/' && c >= 0x20 && c != 0x7F)
            name += c;
    }
    return name == L"." || name == L".." ? std::wstring() : name;
}

const wchar_t* Extension()
{
    switch (RecordingFormat) {
    case 1: return L".mp3";
    case 2: return L".ogg";
    case 3: return L".flac";
    default: return L".wav";
    }
}

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// XDG_MUSIC_DIR from user-dirs.dirs, with $HOME expanded; else ~/Music.
std::string MusicFolder()
{
    const std::string home = Environment("HOME");
    std::string config = Environment("XDG_CONFIG_HOME");
    if (config.empty() && !home.empty())
        config = home + "/.config";
    std::ifstream dirs(config + "/user-dirs.dirs");
    const std::string key = "XDG_MUSIC_DIR=\"";
    for (std::string line; std::getline(dirs, line);) {
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"')
            continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.rfind("$HOME", 0) == 0)
            value = home + value.substr(5);
        if (!value.empty() && value[0] == '/')
            return value;
    }
    return home.empty() ? "" : home + "/Music";
}

} // namespace

std::wstring ExpandRecordingTemplate(const std::wstring& pattern)
{
    std::wstring text = pattern;
    for (const RecordingToken& row : RecordingTokens) {
        const std::wstring token = row.token;
        const std::wstring code = row.code;
        for (std::size_t at = text.find(token); at != std::wstring::npos; at = text.find(token, at + code.size()))
            text.replace(at, token.size(), code);
    }
    return text;
}

std::wstring MakeRecordingFileName()
{
    std::time_t seconds = std::time(nullptr);
    std::tm now{};
    localtime_r(&seconds, &now);
    std::wstring name = FormatName(ExpandRecordingTemplate(RecordingTemplate), now);
    if (name.empty())
        name = FormatName(DefaultTemplate, now);
    return name + Extension();
}

std::wstring DefaultRecordingFolder()
{
    return Utf8ToWide(MusicFolder());
}

std::wstring RecordingFolder()
{
    std::wstring folder = RecordingPath;
    if (folder.empty())
        folder = DefaultRecordingFolder();
    if (folder.empty())
        folder = L".";
    // Only the last level; an existing folder or a failure shows when the file is made.
    ::mkdir(WideToUtf8(folder).c_str(), 0755);
    return folder;
}
