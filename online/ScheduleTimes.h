#pragma once
// When a scheduled event is due next: the repeat rules on local wall-clock time.
#include <cstdint>

#include "core/Database.h"

// The occurrence after scheduledTime by the repeat type, in local time: a day or a week later, the
// next Monday to Friday, the next Saturday or Sunday, or the next month on the event's own day
// (monthDay, 1 to 31; -1 for the day of scheduledTime), or on that month's last day when it is
// shorter (31 January gives 28 February, then 31 March), each at the event's wall-clock time
// (seconds after local midnight; -1 for the time of day of scheduledTime) across daylight-saving
// changes too. A time that does not exist that day moves forward by the gap, for that day only.
// Once and unknown types have no next occurrence: scheduledTime comes back.
std::int64_t NextOccurrence(std::int64_t scheduledTime, RepeatType repeat, int wallClock = -1, int monthDay = -1);

// The first occurrence after now, stepping from scheduledTime, so that an event missed for
// several periods (the program closed, the machine asleep) runs once and not once per period.
std::int64_t NextOccurrenceAfter(std::int64_t scheduledTime, RepeatType repeat, std::int64_t now, int wallClock = -1,
    int monthDay = -1);
