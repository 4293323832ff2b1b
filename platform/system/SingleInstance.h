#pragma once
// One running instance per user. The first start holds an exclusive lock on "instance.lock" and
// listens on the socket "handover.sock", both in a private per-user folder; a later start hands
// its paths to it there, one record each (HandOverRecord.h), and ends.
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
// caller passes only paths that exist; an empty list sends nothing. True when a running
// instance answered the connection (the start then ends, even if that instance stopped
// answering part-way); false when there is none, that is no socket or the connection was
// refused, or when the listener belongs to another user.
bool SendHandOverPaths(const std::vector<std::wstring>& paths);

// Called on the listener's own thread, once per accepted record, in arrival order. It must only
// queue the record for the user-interface thread.
using HandOverHandler = std::function<void(uint64_t dwData, std::wstring path)>;

// Listens for later starts: only in the process that holds the instance lock, after a socket that
// an ended instance left behind is removed. Connections from other users are closed unread;
// malformed records are answered and dropped; a record whose cbData is too large ends its
// connection. A start without paths connects and closes without a frame: onStartWithoutPaths then
// runs, on the listener's thread, with the same rule as onRecord. False when the lock is not held
// or the socket cannot be made.
bool StartHandOverListener(HandOverHandler onRecord, std::function<void()> onStartWithoutPaths = {});

// Stops the listener thread, closes and removes the socket. Harmless when not listening.
void StopHandOverListener();
