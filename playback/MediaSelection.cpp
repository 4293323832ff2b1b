/*
 * Turns what the listener chose, a folder to add or the clipboard into lists of media paths. One
 * chosen file may bring in its whole folder. Pasted file names are checked on disk, with folders
 * scanned recursively. Pasted text is split into lines, kept as addresses or checked as paths, and
 * is read only when the file names gave nothing.
 */
#include "playback/MediaSelection.h"

#include "platform/system/TextHelpers.h"
#include "playback/FolderScan.h"
#include "playback/PlaylistFiles.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Names this long or longer are not paths the system could have put on the clipboard.
constexpr size_t MaxClipboardPathLength = 32768;

constexpr std::array<std::wstring_view, 4> PastedAddressPrefixes = {
    L"http://", L"https://", L"mms://", L"rtsp://",
};

// A folder is scanned into list, a regular file with a supported extension is appended, and
// anything missing or else is dropped. Links count as what they point to.
void AppendPastedPath(const std::wstring& path, std::vector<std::wstring>& list)
{
    std::error_code error;
    // The error_code form of status does not throw; any error it reports drops the line.
    const fs::file_status status = fs::status(fs::path(WideToUtf8(path)), error);
    if (error)
        return;
    if (fs::is_directory(status))
        ScanFolderRecursive(path, list, 0);
    else if (fs::is_regular_file(status) && IsSupportedAudioExtension(GetPathExtension(path)))
        list.push_back(path);
}

bool IsPastedAddress(std::wstring_view line)
{
    return std::any_of(PastedAddressPrefixes.begin(), PastedAddressPrefixes.end(),
        [line](std::wstring_view prefix) { return line.starts_with(prefix); });
}

std::wstring_view TrimBlanks(std::wstring_view text)
{
    const size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring_view::npos)
        return {};
    // Both ends are trimmed: for "  a b\t", first is 2 and the last non-blank is 4, so the view is
    // "a b".
    return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

void AppendPastedText(std::wstring_view text, std::vector<std::wstring>& list)
{
    while (!text.empty()) {
        // With no line break left, find_first_of gives npos, clamped so the rest of the text is
        // the last line.
        const size_t end = std::min(text.find_first_of(L"\r\n"), text.size());
        const std::wstring line(TrimBlanks(text.substr(0, end)));
        text.remove_prefix(end);
        // Removes the whole run of CR and LF, so a CRLF pair or several blank lines are consumed
        // in one step.
        text.remove_prefix(std::min(text.find_first_not_of(L"\r\n"), text.size()));
        if (line.empty())
            continue;
        if (IsPastedAddress(line))
            list.push_back(line);
        else
            AppendPastedPath(line, list);
    }
}

} // namespace

OpenedList BuildOpenedList(const std::vector<std::wstring>& chosen, bool loadFolder)
{
    OpenedList opened;
    // A folder is loaded only for one chosen file that is not a playlist, with loadFolder set;
    // otherwise each path is appended or its playlist expanded.
    if (chosen.size() == 1 && !IsPlaylistFile(chosen.front()) && loadFolder) {
        opened.itemToPlay = LoadFolderOfFile(chosen.front(), opened.items);
        return opened;
    }
    for (const std::wstring& path : chosen)
        AppendPathOrPlaylistEntries(path, opened.items);
    return opened;
}

std::vector<std::wstring> ListFolderForAdding(const std::wstring& folder)
{
    std::vector<std::wstring> list;
    ScanFolderRecursive(folder, list, 0);
    // Sorted after the scan, so the items come in path order whatever order the scan produced.
    std::sort(list.begin(), list.end());
    return list;
}

std::vector<std::wstring> MediaPathsFromClipboard(const ClipboardContents& contents)
{
    std::vector<std::wstring> list;
    for (const std::wstring& name : contents.files) {
        if (!name.empty() && name.size() < MaxClipboardPathLength)
            AppendPastedPath(name, list);
    }
    // Also reached when there were file names but every one was dropped.
    if (list.empty())
        AppendPastedText(contents.text, list);
    return list;
}
