#pragma once
// Scheduled playback and recording: firing the events whose time has come and ending an event's
// duration. Times are seconds since 1970; the caller passes the present, so that tests can.
// User-interface thread.
#include <cstdint>
#include <optional>

// Runs the events due at now, oldest first, each replacing the playlist (the last one plays),
// and moves each to its next time. A tick while an item opens or the track changes is skipped
// without marking anything run, so the next tick fires the events.
void FireDueScheduledEvents(std::int64_t now);

// When the duration of the latest event with one ends; nothing while none runs.
std::optional<std::int64_t> ScheduledEventEnd();
// Ends that event when its end has come by now: the mute a recording set is lifted, and what its
// stop action names is stopped and announced. Skipped while an item opens or the track changes.
void EndScheduledEventIfDue(std::int64_t now);
