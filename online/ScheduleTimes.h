#pragma once
// When a scheduled event is due next: the repeat rules on local wall-clock time.
#include <cstdint>

#include "core/Database.h"

// The occurrence after scheduledTime by the repeat type, in local time: a day or a week later at
// the same wall-clock time (across daylight-saving changes too), the next Monday to Friday, the
// next Saturday or Sunday, or the same day of the next month (a day past the month's end carries
// into the month after: 31 January gives 3 March, 2 March in a leap year). Once and unknown types
// have no next occurrence: scheduledTime comes back.
std::int64_t NextOccurrence(std::int64_t scheduledTime, RepeatType repeat);

// The first occurrence after now, stepping from scheduledTime, so that an event missed for
// several periods (the program closed, the machine asleep) runs once and not once per period.
std::int64_t NextOccurrenceAfter(std::int64_t scheduledTime, RepeatType repeat, std::int64_t now);
