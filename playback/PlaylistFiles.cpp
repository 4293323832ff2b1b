#include "playback/PlaylistFiles.h"

#include <algorithm>
#include <cwctype>

bool IsPlaylistFile(const std::wstring& path)
{
    const size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos)
        return false;
    std::wstring extension = path.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](wchar_t c) { return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))); });
    return extension == L".m3u" || extension == L".m3u8" || extension == L".pls";
}

std::vector<std::wstring> ReadPlaylistFile(const std::wstring&)
{
    return {};
}
