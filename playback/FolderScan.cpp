#include "playback/FolderScan.h"

#include "platform/system/TextHelpers.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

wchar_t AsciiLower(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

// The wide form of a name the file system gave; none when the name is not UTF-8, because such a
// name could not be turned back into the same bytes from a wide path.
std::optional<std::wstring> WideName(const fs::path& name)
{
    const std::string& bytes = name.native();
    if (!IsValidUtf8(bytes))
        return std::nullopt;
    return Utf8ToWide(bytes);
}

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name)
{
    if (!folder.empty() && folder.back() == L'/')
        return folder + name;
    return folder + L'/' + name;
}

// Listings come in name order ignoring case, as on the file systems the playlist order was made
// for; Linux lists in hash order, which would scramble an album. Names equal but for case keep
// their code-unit order.
bool NameOrderBefore(const std::wstring& left, const std::wstring& right)
{
    const auto upper = [](wchar_t c) { return std::towupper(static_cast<std::wint_t>(c)); };
    const size_t common = std::min(left.size(), right.size());
    for (size_t i = 0; i < common; ++i) {
        if (upper(left[i]) != upper(right[i]))
            return upper(left[i]) < upper(right[i]);
    }
    if (left.size() != right.size())
        return left.size() < right.size();
    return left < right;
}

// Calls visit(entry, name) for each entry of folder in name order; false when the folder cannot
// be listed at all. A listing that breaks off part-way keeps what it yielded.
template <typename Visit>
bool ForEachEntry(const std::wstring& folder, Visit visit)
{
    std::error_code error;
    fs::directory_iterator it(fs::path(WideToUtf8(folder)), error);
    if (error)
        return false;
    std::vector<std::pair<fs::directory_entry, std::wstring>> entries;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error)
            break;
        if (auto name = WideName(it->path().filename()))
            entries.emplace_back(*it, std::move(*name));
    }
    std::sort(entries.begin(), entries.end(),
        [](const auto& left, const auto& right) { return NameOrderBefore(left.second, right.second); });
    for (const auto& [entry, name] : entries)
        visit(entry, name);
    return true;
}

} // namespace

std::wstring_view GetPathExtension(std::wstring_view path)
{
    const size_t dot = path.rfind(L'.');
    if (dot == std::wstring_view::npos)
        return {};
    return path.substr(dot);
}

bool IsSupportedAudioExtension(std::wstring_view extension)
{
    std::wstring lower(extension);
    std::transform(lower.begin(), lower.end(), lower.begin(), AsciiLower);
    return std::find(SupportedAudioExtensions.begin(), SupportedAudioExtensions.end(), lower)
        != SupportedAudioExtensions.end();
}

void ScanFolderRecursive(const std::wstring& folder, std::vector<std::wstring>& list, int depth)
{
    if (depth > MaxScanDepth)
        return;
    ForEachEntry(folder, [&](const fs::directory_entry& entry, const std::wstring& name) {
        std::error_code error;
        const fs::file_status status = entry.symlink_status(error);
        if (error)
            return;
        const std::wstring full = JoinPath(folder, name);
        if (fs::is_directory(status))
            ScanFolderRecursive(full, list, depth + 1);
        else if (fs::is_regular_file(status) && IsSupportedAudioExtension(GetPathExtension(full)))
            list.push_back(full);
    });
}

int LoadFolderOfFile(const std::wstring& path, std::vector<std::wstring>& list)
{
    list.clear();
    const size_t separator = path.rfind(L'/');
    if (separator == std::wstring::npos) {
        list.push_back(path);
        return 0;
    }
    const std::wstring folder = path.substr(0, separator + 1);
    const std::wstring fileName = path.substr(separator + 1);
    std::vector<std::wstring> names;
    const bool listed = ForEachEntry(folder, [&](const fs::directory_entry& entry, const std::wstring& name) {
        // Links count as what they point to here: a linked file beside the opened one plays.
        std::error_code error;
        if (entry.is_regular_file(error) && IsSupportedAudioExtension(GetPathExtension(name)))
            names.push_back(name);
    });
    if (!listed) {
        list.push_back(path);
        return 0;
    }
    const auto found = std::find(names.begin(), names.end(), fileName);
    for (const std::wstring& name : names)
        list.push_back(folder + name);
    return found == names.end() ? 0 : static_cast<int>(found - names.begin());
}
