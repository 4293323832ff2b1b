#pragma once
// One running instance per user. The first start holds an exclusive lock on "instance.lock" and
// listens on the socket "handover.sock", both in a private per-user folder; a later start hands
// its paths to it there, one record each (HandOverRecord.h), and ends.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The folder of the lock and the socket, as UTF-8: "larkspindle" under $XDG_RUNTIME_DIR, else
// "larkspindle-<uid>" under the temporary folder; created 0700 when missing. Empty when it is not
// a real folder (a link, say) owned by this user and closed to others.
std::string InstanceFolder();

// Takes the instance lock for the rest of the process; a later call gives up the lock taken
// before and takes it again. True when no other instance holds it, and also when no safe folder
// exists (that start then runs on its own, without a hand-over).
bool AcquireInstanceLock();

// Hands the paths to the running instance in order, dwData 1 for the first and 2 for the rest,
// waiting for the one-byte answer to each (5 seconds at most) before sending the next. The
// caller passes only paths that exist, a name that is not UTF-8 with U+FFFD for its bad bytes
// (the running instance says it was left out); an empty list sends nothing. True when a running
// instance answered the connection and took every path; false when there is none (no socket,
// the connection refused, a listener of another user) or when it stopped answering part-way, so
// that the start opens its paths itself rather than lose them.
bool SendHandOverPaths(const std::vector<std::wstring>& paths);

// What a later start does once it found the instance lock held.
enum class LaterStart {
    HandedOver, // the running instance took every path
    Instance,   // the holder ended meanwhile: this start took the lock and is the instance
    Unanswered, // no one took the paths in time
};

// The lock is taken before the holder's channel listens, so a start at nearly the same moment
// finds the lock held and no one to hand over to yet: it tries the channel again every 20 ms,
// for up to the wait, until the holder listens or gives the lock up (then taken here). A
// connection that stopped answering part-way is not tried again (its first paths may have been
// taken); the lock is still waited for, as that instance may be ending.
LaterStart HandOverOnceListening(const std::vector<std::wstring>& paths, std::chrono::milliseconds wait);

// Called on the listener's own thread, once per accepted record, in arrival order. It must only
// queue the record for the user-interface thread; false when the instance could not take it
// (it is ending, or too busy to answer in time): the record is then left unanswered.
using HandOverHandler = std::function<bool(uint64_t dwData, std::wstring path)>;

// Listens for later starts, on a thread of its own. The process that holds the instance lock
// listens at once, after a socket that an ended instance left behind is removed; any other
// (multiple instances allowed) waits for the lock and takes the channel over once the instance
// that held it has ended, so that a later start finds the one still running. Connections from
// other users are closed unread; malformed records are answered and dropped; a record whose
// cbData is too large ends its connection. A start without paths connects and closes without a
// frame: onStartWithoutPaths then runs, on the listener's thread, with the same rule as
// onRecord; once a start that sent records has closed (or stopped answering), onStartEnded runs
// there likewise. False when no safe folder exists or the socket cannot be made.
bool StartHandOverListener(HandOverHandler onRecord, std::function<void()> onStartWithoutPaths = {},
    std::function<void()> onStartEnded = {});

// Stops the listener thread (or its wait for the lock), closes and removes the socket. Harmless
// when not listening.
void StopHandOverListener();
