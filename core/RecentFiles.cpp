/*
 * Keeps the recent-file list in memory, adds paths to it, and reads or writes it as File0 .. File9
 * of [RecentFiles].
 */
#include "core/RecentFiles.h"

#include "core/SettingsStore.h"
#include "platform/system/NumberText.h"
#include "platform/system/PathLimit.h"

#include <algorithm>

std::vector<std::wstring> RecentFileList;

namespace {

constexpr size_t RecentFileLimit = 10;
constexpr std::wstring_view RecentSection = L"RecentFiles";

std::wstring FileKey(size_t index)
{
    return L"File" + FormatInt(static_cast<long long>(index));
}

} // namespace

void AddRecentFile(std::wstring_view path)
{
    if (path.empty() || path.find(L"://") != std::wstring_view::npos)
        return;
    // Exact comparison: on Linux two paths that differ in letter case name two files.
    const auto listed = std::find(RecentFileList.begin(), RecentFileList.end(), path);
    if (listed != RecentFileList.end())
        RecentFileList.erase(listed);
    // Inserting first and then trimming drops the oldest: with ten listed, a new path makes
    // eleven, and the last old one goes.
    RecentFileList.insert(RecentFileList.begin(), std::wstring(path));
    if (RecentFileList.size() > RecentFileLimit)
        RecentFileList.resize(RecentFileLimit);
}

void ReadRecentFiles()
{
    RecentFileList.clear();
    // Gaps are closed, so a file holding only File0 and File3 gives a two-entry list.
    for (size_t i = 0; i < RecentFileLimit; ++i) {
        std::wstring path = ReadSettingText(RecentSection, FileKey(i), L"", MaxPathLength);
        if (!path.empty())
            RecentFileList.push_back(std::move(path));
    }
}

void WriteRecentFiles()
{
    SettingsWriteBatch batch;
    // Erasing first removes keys past the list's end, so a shorter list leaves no stale entries
    // behind.
    EraseSettingsSection(RecentSection);
    for (size_t i = 0; i < RecentFileList.size() && i < RecentFileLimit; ++i)
        WriteSettingText(RecentSection, FileKey(i), RecentFileList[i]);
}
