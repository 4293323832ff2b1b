#include "playback/FolderScan.h"

#include "playback/MediaOpen.h"
#include "platform/system/TextHelpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cwctype>
#include <string_view>
#include <vector>

namespace {

template <typename Char>
Char AsciiLower(Char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<Char>(c - 'A' + 'a') : c;
}

// Whether an extension (dot included) is in the table, ASCII letters without regard to case;
// narrow extensions are a listing's UTF-8 bytes, which match only where they are ASCII.
template <typename Char>
bool InExtensionTable(std::basic_string_view<Char> extension)
{
    return std::any_of(SupportedAudioExtensions.begin(), SupportedAudioExtensions.end(), [&](std::wstring_view known) {
        return known.size() == extension.size() &&
            std::equal(known.begin(), known.end(), extension.begin(),
                [](wchar_t k, Char c) { return static_cast<wchar_t>(AsciiLower(c)) == k && (c & ~0x7F) == 0; });
    });
}

// The extension of a name as GetPathExtension takes it from a whole path: a name without a dot
// takes its folder's '/' into its extension, which nothing supports.
bool SupportedName(std::string_view name)
{
    const size_t dot = name.rfind('.');
    return dot != std::string_view::npos && InExtensionTable(name.substr(dot));
}

enum class EntryKind { Folder, File, Other };

struct Entry {
    std::wstring name;
    EntryKind kind;
};

// What an entry is, from the type the listing gives; a stat only where the listing does not
// know it, or for a link that is followed.
EntryKind KindOf(int folder, const dirent& entry, bool followLinks)
{
    switch (entry.d_type) {
    case DT_DIR:
        return EntryKind::Folder;
    case DT_REG:
        return EntryKind::File;
    case DT_LNK:
        if (!followLinks)
            return EntryKind::Other;
        break;
    case DT_UNKNOWN:
        break;
    default:
        return EntryKind::Other;
    }
    struct stat info {};
    if (fstatat(folder, entry.d_name, &info, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
        return EntryKind::Other;
    return S_ISDIR(info.st_mode) ? EntryKind::Folder : S_ISREG(info.st_mode) ? EntryKind::File : EntryKind::Other;
}

std::wstring FolderPrefix(const std::wstring& folder)
{
    if (!folder.empty() && folder.back() == L'/')
        return folder;
    return folder + L'/';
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

// The supported files of folder and, with folders, its subfolders, in name order; false when
// the folder cannot be listed at all. A listing that breaks off part-way keeps what it yielded.
// Names that are not UTF-8 are left out, because such a name could not be turned back into the
// same bytes from a wide path.
bool ListFolder(const std::wstring& folder, bool followLinks, bool folders, std::vector<Entry>& entries)
{
    DIR* listing = opendir(WideToUtf8(folder).c_str());
    if (!listing)
        return false;
    const int fd = dirfd(listing);
    while (const dirent* entry = readdir(listing)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const bool supported = SupportedName(name);
        if (!supported && !folders)
            continue;
        const EntryKind kind = KindOf(fd, *entry, followLinks);
        const bool wanted = kind == EntryKind::Folder ? folders : kind == EntryKind::File && supported;
        if (wanted && IsValidUtf8(name))
            entries.push_back({Utf8ToWide(name), kind});
    }
    closedir(listing);
    std::sort(entries.begin(), entries.end(),
        [](const Entry& left, const Entry& right) { return NameOrderBefore(left.name, right.name); });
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
    return InExtensionTable(extension);
}

void ScanFolderRecursive(const std::wstring& folder, std::vector<std::wstring>& list, int depth)
{
    if (depth > MaxScanDepth)
        return;
    std::vector<Entry> entries;
    ListFolder(folder, false, true, entries);
    const std::wstring prefix = FolderPrefix(folder);
    for (const Entry& entry : entries) {
        if (entry.kind == EntryKind::Folder)
            ScanFolderRecursive(prefix + entry.name, list, depth + 1);
        else
            list.push_back(prefix + entry.name);
    }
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
    // Links count as what they point to here: a linked file beside the opened one plays.
    std::vector<Entry> names;
    if (!ListFolder(folder, true, false, names)) {
        list.push_back(path);
        return 0;
    }
    auto found = std::find_if(names.begin(), names.end(), [&](const Entry& entry) { return entry.name == fileName; });
    if (found == names.end()) {
        // The chosen file is what plays. A video plays alone; audio of a kind the table lacks
        // (.m4r, .mp2, .aif) takes its place in the folder's name order.
        if (IsVideoKind(path)) {
            list.push_back(path);
            return 0;
        }
        const auto before = [](const std::wstring& name, const Entry& entry) { return NameOrderBefore(name, entry.name); };
        found = names.insert(std::upper_bound(names.begin(), names.end(), fileName, before), Entry{fileName, EntryKind::File});
    }
    list.reserve(names.size());
    for (const Entry& entry : names)
        list.push_back(folder + entry.name);
    return static_cast<int>(found - names.begin());
}
