#include "online/ScheduleTimes.h"

#include <algorithm>
#include <ctime>

namespace {

bool IsWeekend(const std::tm& local)
{
    return local.tm_wday == 0 || local.tm_wday == 6;
}

// Broken-down time moved by whole days and set to the event's own time of day, so that a day whose
// time fell in a daylight-saving gap, and moved past it, does not carry the move on; tm_isdst -1
// lets the conversion find the daylight-saving state of the new date.
std::int64_t Shifted(std::tm local, int days, int wallClock)
{
    local.tm_mday += days;
    local.tm_hour = wallClock / 3600;
    local.tm_min = wallClock / 60 % 60;
    local.tm_sec = wallClock % 60;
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

// The wall-clock time given, or else the time of day of the time.
int OwnWallClock(std::int64_t time, int wallClock)
{
    if (wallClock >= 0)
        return wallClock;
    const std::tm local = LocalTime(time);
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

// Of a month as std::tm counts it: years since 1900, months from 0.
int DaysInMonth(int tmYear, int tmMonth)
{
    constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int year = tmYear + 1900;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return tmMonth == 1 && leap ? 29 : Days[tmMonth];
}

// The next month on the event's own day, or on the month's last day when it has fewer.
std::int64_t NextMonthOnDay(std::int64_t scheduledTime, int monthDay, int wallClock)
{
    std::tm local = LocalTime(scheduledTime);
    const int day = monthDay >= 1 && monthDay <= 31 ? monthDay : local.tm_mday;
    local.tm_mon += 1;
    if (local.tm_mon == 12) {
        local.tm_mon = 0;
        ++local.tm_year;
    }
    local.tm_mday = std::min(day, DaysInMonth(local.tm_year, local.tm_mon));
    return Shifted(local, 0, wallClock);
}

std::int64_t NextDayWhere(std::int64_t scheduledTime, bool weekend, int wallClock)
{
    std::int64_t next = scheduledTime;
    do
        next = Shifted(LocalTime(next), 1, wallClock);
    while (IsWeekend(LocalTime(next)) != weekend);
    return next;
}

} // namespace

std::int64_t NextOccurrence(std::int64_t scheduledTime, RepeatType repeat, int wallClock, int monthDay)
{
    wallClock = OwnWallClock(scheduledTime, wallClock);
    switch (repeat) {
    case RepeatTypeDaily: return Shifted(LocalTime(scheduledTime), 1, wallClock);
    case RepeatTypeWeekly: return Shifted(LocalTime(scheduledTime), 7, wallClock);
    case RepeatTypeWeekdays: return NextDayWhere(scheduledTime, false, wallClock);
    case RepeatTypeWeekends: return NextDayWhere(scheduledTime, true, wallClock);
    case RepeatTypeMonthly: return NextMonthOnDay(scheduledTime, monthDay, wallClock);
    case RepeatTypeOnce:
    default: return scheduledTime;
    }
}

std::int64_t NextOccurrenceAfter(std::int64_t scheduledTime, RepeatType repeat, std::int64_t now, int wallClock,
    int monthDay)
{
    wallClock = OwnWallClock(scheduledTime, wallClock);
    if (monthDay < 1)
        monthDay = LocalTime(scheduledTime).tm_mday;
    std::int64_t next = NextOccurrence(scheduledTime, repeat, wallClock, monthDay);
    while (next <= now && next > scheduledTime) {
        scheduledTime = next;
        next = NextOccurrence(scheduledTime, repeat, wallClock, monthDay);
    }
    return next;
}
