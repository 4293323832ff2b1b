#include "online/ScheduleTimes.h"

#include <ctime>

namespace {

bool IsWeekend(const std::tm& local)
{
    return local.tm_wday == 0 || local.tm_wday == 6;
}

// Broken-down time moved by whole days or months; tm_isdst -1 lets the conversion find the
// daylight-saving state of the new date, so the wall-clock time stays.
std::int64_t Shifted(std::tm local, int days, int months)
{
    local.tm_mday += days;
    local.tm_mon += months;
    local.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&local));
}

std::tm LocalTime(std::int64_t seconds)
{
    const auto time = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&time, &local);
    return local;
}

std::int64_t NextDayWhere(std::int64_t scheduledTime, bool weekend)
{
    std::int64_t next = scheduledTime;
    do
        next = Shifted(LocalTime(next), 1, 0);
    while (IsWeekend(LocalTime(next)) != weekend);
    return next;
}

} // namespace

std::int64_t NextOccurrence(std::int64_t scheduledTime, RepeatType repeat)
{
    switch (repeat) {
    case RepeatTypeDaily: return Shifted(LocalTime(scheduledTime), 1, 0);
    case RepeatTypeWeekly: return Shifted(LocalTime(scheduledTime), 7, 0);
    case RepeatTypeWeekdays: return NextDayWhere(scheduledTime, false);
    case RepeatTypeWeekends: return NextDayWhere(scheduledTime, true);
    case RepeatTypeMonthly: return Shifted(LocalTime(scheduledTime), 0, 1);
    case RepeatTypeOnce:
    default: return scheduledTime;
    }
}

std::int64_t NextOccurrenceAfter(std::int64_t scheduledTime, RepeatType repeat, std::int64_t now)
{
    std::int64_t next = NextOccurrence(scheduledTime, repeat);
    while (next <= now && next > scheduledTime) {
        scheduledTime = next;
        next = NextOccurrence(scheduledTime, repeat);
    }
    return next;
}
