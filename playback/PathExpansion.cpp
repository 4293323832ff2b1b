#include "playback/PathExpansion.h"

#include "core/WindowPort.h"
#include "platform/system/TextHelpers.h"
#include "playback/PlaylistFiles.h"

#include <sys/stat.h>

#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace {

constexpr wchar_t NameReplacementMark = L'\uFFFD';

struct QueuedPath {
    std::wstring path;
    std::uint64_t tag = 0;
};

// Shared with the worker, which outlives it when a share never answers: it keeps it alive.
struct Expansions {
    std::mutex lock;
    std::deque<QueuedPath> waiting;  // guarded by lock: in the order queued
    std::vector<ExpandedPath> done;  // guarded by lock: in that order, not taken yet
    std::size_t untaken = 0;         // guarded by lock: paths queued whose results are not taken
    bool working = false;            // guarded by lock: a worker takes the waiting paths
};

std::shared_ptr<Expansions>& SharedExpansions()
{
    static auto expansions = std::make_shared<Expansions>();
    return expansions;
}

// One worker takes the paths in turn, so that they come back in order, and a share that never
// answers holds one thread however many paths come after it.
void Work(const std::shared_ptr<Expansions>& expansions)
{
    for (;;) {
        QueuedPath next;
        {
            std::lock_guard guard(expansions->lock);
            if (expansions->waiting.empty()) {
                expansions->working = false;
                return;
            }
            next = std::move(expansions->waiting.front());
            expansions->waiting.pop_front();
        }
        ExpandedPath result = ExpandPath(next.path);
        result.tag = next.tag;
        {
            std::lock_guard guard(expansions->lock);
            expansions->done.push_back(std::move(result));
        }
        QueueWindowMessage(WindowMessage::PathsExpanded);
    }
}

} // namespace

ExpandedPath ExpandPath(const std::wstring& path)
{
    ExpandedPath result;
    result.path = path;
    // What it is stays known from this look, rather than asked of a slow share again below.
    struct stat info {};
    if (path.empty() || stat(WideToUtf8(path).c_str(), &info) != 0) {
        if (path.find(NameReplacementMark) != std::wstring::npos)
            result.found = PathFound::UnreadableName;
        return result;
    }
    AppendPathOrPlaylistEntries(path, result.items);
    result.found = result.items.empty() && S_ISDIR(info.st_mode) ? PathFound::EmptyFolder : PathFound::Items;
    return result;
}

void ExpandPathLater(std::wstring path, std::uint64_t tag)
{
    std::shared_ptr<Expansions> expansions = SharedExpansions();
    {
        std::lock_guard guard(expansions->lock);
        expansions->waiting.push_back({std::move(path), tag});
        ++expansions->untaken;
        if (expansions->working)
            return;
        expansions->working = true;
    }
    try {
        std::thread(Work, expansions).detach();
    } catch (const std::system_error&) {
        // Without a thread the paths are looked at here, rather than lost.
        Work(expansions);
    }
}

std::vector<ExpandedPath> TakeExpandedPaths()
{
    Expansions& expansions = *SharedExpansions();
    std::lock_guard guard(expansions.lock);
    expansions.untaken -= expansions.done.size();
    return std::exchange(expansions.done, {});
}

bool PathExpansionPending()
{
    Expansions& expansions = *SharedExpansions();
    std::lock_guard guard(expansions.lock);
    return expansions.untaken != 0;
}
