#pragma once
// A list of callbacks that one thread runs while others add and remove entries. A callback may
// add or remove entries (itself included) from inside the run; once a removal returns on another
// thread, the removed entry never runs again, because such a removal waits for the run to end.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace audio {

// Entry needs `std::uint32_t handle`, `int priority` and `bool removed`.
template <typename Entry>
class CallbackList {
public:
    // Higher priorities first; an entry goes after those of the same priority.
    void Add(Entry entry)
    {
        if (InsideRun()) {
            pending_.push_back(std::move(entry));
            return;
        }
        std::lock_guard guard(lock_);
        Insert(std::move(entry));
    }

    bool Remove(std::uint32_t handle)
    {
        if (InsideRun())
            return MarkRemoved(handle);
        std::lock_guard guard(lock_);
        auto it = std::find_if(entries_.begin(), entries_.end(),
            [&](const Entry& e) { return e.handle == handle && !e.removed; });
        if (it == entries_.end())
            return false;
        entries_.erase(it);
        return true;
    }

    // Runs fn(entry) for each live entry in order, with the list held.
    template <typename Fn>
    void Run(Fn&& fn)
    {
        std::lock_guard guard(lock_);
        runner_ = std::this_thread::get_id();
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (!entries_[i].removed)
                fn(entries_[i]);
        }
        runner_ = std::thread::id();
        std::erase_if(entries_, [](const Entry& e) { return e.removed; });
        for (Entry& entry : pending_)
            Insert(std::move(entry));
        pending_.clear();
    }

    // Runs fn on the live entry with that handle; false when there is none.
    template <typename Fn>
    bool With(std::uint32_t handle, Fn&& fn)
    {
        if (InsideRun())
            return WithLocked(handle, fn);
        std::lock_guard guard(lock_);
        return WithLocked(handle, fn);
    }

    bool Empty()
    {
        std::lock_guard guard(lock_);
        return entries_.empty();
    }

    void Clear()
    {
        if (InsideRun()) {
            for (Entry& e : entries_)
                e.removed = true;
            pending_.clear();
            return;
        }
        std::lock_guard guard(lock_);
        entries_.clear();
        pending_.clear();
    }

    // True on the thread that is inside Run (a callback of the list).
    bool InsideRun() const { return runner_.load() == std::this_thread::get_id(); }

private:

    void Insert(Entry entry)
    {
        auto it = std::find_if(entries_.begin(), entries_.end(),
            [&](const Entry& e) { return e.priority < entry.priority; });
        entries_.insert(it, std::move(entry));
    }

    bool MarkRemoved(std::uint32_t handle)
    {
        for (Entry& e : entries_) {
            if (e.handle == handle && !e.removed) {
                e.removed = true;
                return true;
            }
        }
        return std::erase_if(pending_, [&](const Entry& e) { return e.handle == handle; }) > 0;
    }

    template <typename Fn>
    bool WithLocked(std::uint32_t handle, Fn& fn)
    {
        for (Entry& e : entries_) {
            if (e.handle == handle && !e.removed) {
                fn(e);
                return true;
            }
        }
        return false;
    }

    std::mutex lock_;                          // held for a whole Run and by every change
    std::vector<Entry> entries_;               // guarded by lock_
    std::vector<Entry> pending_;               // added inside a Run; only the runner touches it
    std::atomic<std::thread::id> runner_{};    // the thread inside Run, if any
};

} // namespace audio
