/*
 * Removes partial episode downloads that no running download holds. IsPartialDownloadName accepts
 * only names of the form PartialDownloadName builds. ListFolder splits one folder's entries into
 * such files and real subfolders. RemoveStalePartialDownloads walks the downloads folder and each
 * subfolder one level down, passing every match to RemoveUnlessHeld, and
 * StartPartialDownloadCleanup runs that walk on a detached thread. HoldPartialDownload is the
 * writer's side: the lock it takes on an open descriptor is what keeps a file in use from being
 * removed.
 */
#include "online/PartialDownloads.h"

#include "platform/system/HeldFiles.h"
#include "platform/system/TextHelpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr std::string_view PartMarker = ".larkspindle-";
constexpr std::string_view PartSuffix = ".part";
constexpr std::size_t MostHexDigits = 16;

bool IsPartNameDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// "<name>.larkspindle-<1 to 16 lower-case hex digits>.part", as PartialDownloadName makes them.
bool IsPartialDownloadName(std::string_view name)
{
    // Example: "talk.mp3.larkspindle-9f3c.part" loses ".part", the last marker is found at 8 and
    // "9f3c" is left as the digits. "x.larkspindle-.part" fails because its digits are empty, and
    // a name that begins with the marker fails because no target comes before it.
    if (!name.ends_with(PartSuffix))
        return false;
    name.remove_suffix(PartSuffix.size());
    const std::size_t marker = name.rfind(PartMarker);
    if (marker == std::string_view::npos || marker == 0)
        return false;
    const std::string_view digits = name.substr(marker + PartMarker.size());
    if (digits.empty() || digits.size() > MostHexDigits)
        return false;
    for (const char c : digits) {
        if (!IsPartNameDigit(c))
            return false;
    }
    return true;
}

struct FolderEntries {
    std::vector<std::string> partials;
    std::vector<std::string> folders;
};

FolderEntries ListFolder(const std::string& folder)
{
    FolderEntries entries;
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr)
        return entries;
    while (const dirent* entry = readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "/" + std::string(name);
        if (IsPartialDownloadName(name)) {
            entries.partials.push_back(path);
            continue;
        }
        // lstat does not follow symbolic links, so a link to a folder is not walked into; only
        // real folders are listed.
        struct stat info {};
        if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            entries.folders.push_back(path);
    }
    closedir(listing);
    return entries;
}

} // namespace

std::string PartialDownloadName(const std::string& target, const std::string& digits)
{
    return target + std::string(PartMarker) + digits + std::string(PartSuffix);
}

void HoldPartialDownload(int file)
{
    flock(file, LOCK_EX | LOCK_NB);
}

void RemoveStalePartialDownloads(const std::string& downloadsFolder)
{
    if (downloadsFolder.empty())
        return;
    const FolderEntries top = ListFolder(downloadsFolder);
    for (const std::string& partial : top.partials)
        RemoveUnlessHeld(partial);
    for (const std::string& feedFolder : top.folders) {
        for (const std::string& partial : ListFolder(feedFolder).partials)
            RemoveUnlessHeld(partial);
    }
}

void StartPartialDownloadCleanup(const std::wstring& downloadsFolder)
{
    if (downloadsFolder.empty())
        return;
    try {
        // A downloads folder on a slow or gone network share must not hold up the start.
        std::thread(RemoveStalePartialDownloads, WideToUtf8(downloadsFolder)).detach();
    } catch (const std::system_error&) {
        // Without a thread the files wait for the next start.
    }
}
