/*
 * Holds pending notices in one list shared between threads under a lock. Adding a notice also
 * queues a window message; taking the notices empties the list.
 */
#include "core/ProgramNotices.h"

#include "core/Translation.h"
#include "core/WindowPort.h"

#include <mutex>
#include <utility>

namespace {

struct Notice {
    const char* key;
    std::wstring value;
};

std::mutex& NoticesLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<Notice>& PendingNotices()
{
    static std::vector<Notice> notices; // guarded by NoticesLock
    return notices;
}

} // namespace

void AddProgramNotice(const char* key, std::wstring value)
{
    {
        std::lock_guard lock(NoticesLock());
        PendingNotices().push_back({key, std::move(value)});
    }
    QueueWindowMessage(WindowMessage::NoticesPending);
}

std::vector<std::wstring> TakeProgramNotices()
{
    std::vector<Notice> taken;
    {
        std::lock_guard lock(NoticesLock());
        // The list is swapped for an empty one under the lock, so each notice is taken once and is
        // translated after the lock is released.
        taken = std::exchange(PendingNotices(), {});
    }
    std::vector<std::wstring> texts;
    for (const Notice& notice : taken)
        texts.push_back(NamedText(notice.key, notice.value));
    return texts;
}
