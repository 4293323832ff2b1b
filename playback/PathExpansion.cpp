#include "playback/PathExpansion.h"

#include "core/WindowPort.h"
#include "platform/system/TextHelpers.h"
#include "playback/PlaylistFiles.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace {

constexpr wchar_t NameReplacementMark = L'\uFFFD';

// Shared with the workers, which outlive it when a share never answers: each keeps it alive.
struct Expansions {
    std::mutex lock;
    std::uint64_t queued = 0;                  // guarded by lock: paths queued so far
    std::uint64_t taken = 0;                   // guarded by lock: results handed out so far
    std::map<std::uint64_t, ExpandedPath> done; // guarded by lock: by queue number, not taken yet
};

std::shared_ptr<Expansions>& SharedExpansions()
{
    static auto expansions = std::make_shared<Expansions>();
    return expansions;
}

bool PathExists(const std::wstring& path)
{
    struct stat info {};
    return !path.empty() && stat(WideToUtf8(path).c_str(), &info) == 0;
}

bool NamesAFolder(const std::wstring& path)
{
    std::error_code error;
    return std::filesystem::is_directory(std::filesystem::path(WideToUtf8(path)), error);
}

void Expand(std::shared_ptr<Expansions> expansions, std::uint64_t number, std::wstring path, std::uint64_t tag)
{
    ExpandedPath result = ExpandPath(path);
    result.tag = tag;
    {
        std::lock_guard guard(expansions->lock);
        expansions->done.emplace(number, std::move(result));
    }
    QueueWindowMessage(WindowMessage::PathsExpanded);
}

} // namespace

ExpandedPath ExpandPath(const std::wstring& path)
{
    ExpandedPath result;
    result.path = path;
    if (!PathExists(path)) {
        if (path.find(NameReplacementMark) != std::wstring::npos)
            result.found = PathFound::UnreadableName;
        return result;
    }
    AppendPathOrPlaylistEntries(path, result.items);
    result.found = result.items.empty() && NamesAFolder(path) ? PathFound::EmptyFolder : PathFound::Items;
    return result;
}

void ExpandPathLater(std::wstring path, std::uint64_t tag)
{
    std::shared_ptr<Expansions> expansions = SharedExpansions();
    std::uint64_t number = 0;
    {
        std::lock_guard guard(expansions->lock);
        number = expansions->queued++;
    }
    try {
        std::thread(Expand, expansions, number, path, tag).detach();
    } catch (const std::system_error&) {
        // Without a thread the path is looked at here, rather than lost.
        Expand(expansions, number, std::move(path), tag);
    }
}

std::vector<ExpandedPath> TakeExpandedPaths()
{
    Expansions& expansions = *SharedExpansions();
    std::vector<ExpandedPath> results;
    std::lock_guard guard(expansions.lock);
    for (auto next = expansions.done.find(expansions.taken); next != expansions.done.end();
         next = expansions.done.find(expansions.taken)) {
        results.push_back(std::move(next->second));
        expansions.done.erase(next);
        ++expansions.taken;
    }
    return results;
}

bool PathExpansionPending()
{
    Expansions& expansions = *SharedExpansions();
    std::lock_guard guard(expansions.lock);
    return expansions.taken != expansions.queued;
}
