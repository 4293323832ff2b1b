#include "playback/OpenedListLater.h"

#include "core/WindowPort.h"

#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// Shared with the workers, which outlive it when a share never answers: each keeps it alive.
struct OpenedLists {
    std::mutex lock;
    int latest = 0;                // guarded by lock: the serial of the latest open
    std::optional<OpenedList> done; // guarded by lock: the latest open's list, once built
};

std::shared_ptr<OpenedLists>& SharedLists()
{
    static auto lists = std::make_shared<OpenedLists>();
    return lists;
}

void Build(std::shared_ptr<OpenedLists> lists, int serial, std::vector<std::wstring> chosen, bool loadFolder)
{
    OpenedList opened = BuildOpenedList(chosen, loadFolder);
    {
        std::lock_guard guard(lists->lock);
        if (serial != lists->latest)
            return;
        lists->done = std::move(opened);
    }
    QueueWindowMessage(WindowMessage::OpenedListReady, serial);
}

} // namespace

int BuildOpenedListLater(std::vector<std::wstring> chosen, bool loadFolder)
{
    std::shared_ptr<OpenedLists> lists = SharedLists();
    int serial = 0;
    {
        std::lock_guard guard(lists->lock);
        serial = ++lists->latest;
        lists->done.reset();
    }
    try {
        std::thread(Build, lists, serial, std::move(chosen), loadFolder).detach();
    } catch (const std::system_error&) {
        // Without a thread the list is built here, rather than the open lost.
        Build(lists, serial, std::move(chosen), loadFolder);
    }
    return serial;
}

std::optional<OpenedList> TakeOpenedList(int serial)
{
    OpenedLists& lists = *SharedLists();
    std::lock_guard guard(lists.lock);
    if (serial != lists.latest || !lists.done)
        return std::nullopt;
    std::optional<OpenedList> opened = std::move(lists.done);
    lists.done.reset();
    return opened;
}
