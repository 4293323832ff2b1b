// The next times of repeating events on local wall-clock time, in two time zones across their
// daylight-saving changes and over month ends, and the catch-up after a long gap.
#include <gtest/gtest.h>

#include "online/ScheduleForm.h"
#include "online/ScheduleTimes.h"
#include "tests/support/ScopedEnvironment.h"

namespace {

struct Minute {
    int year, month, day, hour, minute;
};

std::int64_t At(const Minute& m)
{
    return LocalMinuteTime(m.year, m.month, m.day, m.hour, m.minute);
}

struct NextCase {
    const char* zone;
    RepeatType repeat;
    Minute from;
    Minute next;
    std::int64_t hoursApart; // 0 when not checked
};

TEST(ScheduleTimes, NextOccurrenceKeepsTheWallClockTime)
{
    const NextCase cases[] = {
        // Paris springs forward on 29 March 2026 and falls back on 25 October.
        {"Europe/Paris", RepeatTypeDaily, {2026, 3, 28, 8, 0}, {2026, 3, 29, 8, 0}, 23},
        {"Europe/Paris", RepeatTypeDaily, {2026, 5, 1, 8, 0}, {2026, 5, 2, 8, 0}, 24},
        {"Europe/Paris", RepeatTypeWeekly, {2026, 10, 20, 8, 0}, {2026, 10, 27, 8, 0}, 7 * 24 + 1},
        {"Europe/Paris", RepeatTypeWeekdays, {2026, 3, 27, 8, 0}, {2026, 3, 30, 8, 0}, 3 * 24 - 1},
        {"Europe/Paris", RepeatTypeWeekdays, {2026, 3, 30, 8, 0}, {2026, 3, 31, 8, 0}, 24},
        {"Europe/Paris", RepeatTypeWeekends, {2026, 3, 28, 8, 0}, {2026, 3, 29, 8, 0}, 23},
        {"Europe/Paris", RepeatTypeWeekends, {2026, 3, 29, 8, 0}, {2026, 4, 4, 8, 0}, 6 * 24},
        {"Europe/Paris", RepeatTypeWeekends, {2026, 3, 25, 8, 0}, {2026, 3, 28, 8, 0}, 3 * 24},
        {"Europe/Paris", RepeatTypeMonthly, {2026, 3, 15, 20, 30}, {2026, 4, 15, 20, 30}, 31 * 24 - 1},
        // A month too short for the day takes its last day.
        {"Europe/Paris", RepeatTypeMonthly, {2026, 1, 31, 8, 0}, {2026, 2, 28, 8, 0}, 0},
        {"Europe/Paris", RepeatTypeMonthly, {2028, 1, 30, 8, 0}, {2028, 2, 29, 8, 0}, 0},
        {"Europe/Paris", RepeatTypeMonthly, {2026, 3, 31, 8, 0}, {2026, 4, 30, 8, 0}, 0},
        {"Europe/Paris", RepeatTypeMonthly, {2026, 12, 10, 8, 0}, {2027, 1, 10, 8, 0}, 31 * 24},
        {"Europe/Paris", RepeatTypeOnce, {2026, 3, 28, 8, 0}, {2026, 3, 28, 8, 0}, 0},
        // New York springs forward on 8 March 2026 and falls back on 1 November.
        {"America/New_York", RepeatTypeDaily, {2026, 3, 7, 8, 0}, {2026, 3, 8, 8, 0}, 23},
        {"America/New_York", RepeatTypeDaily, {2026, 10, 31, 8, 0}, {2026, 11, 1, 8, 0}, 25},
        {"America/New_York", RepeatTypeWeekly, {2026, 3, 5, 20, 0}, {2026, 3, 12, 20, 0}, 7 * 24 - 1},
        {"America/New_York", RepeatTypeWeekdays, {2026, 10, 30, 23, 30}, {2026, 11, 2, 23, 30}, 3 * 24 + 1},
        {"America/New_York", RepeatTypeMonthly, {2026, 10, 15, 8, 0}, {2026, 11, 15, 8, 0}, 31 * 24 + 1},
    };
    for (const NextCase& c : cases) {
        ScopedEnvironment zone("TZ", c.zone);
        const std::int64_t from = At(c.from);
        const std::int64_t next = NextOccurrence(from, c.repeat);
        EXPECT_EQ(next, At(c.next)) << c.zone << " repeat " << c.repeat << " from " << c.from.month << "/" << c.from.day;
        if (c.hoursApart != 0)
            EXPECT_EQ(next - from, c.hoursApart * 3600) << c.zone << " repeat " << c.repeat;
    }
}

// Missed for days, an event's next time is the first occurrence after the present, stepped from
// its own time, so it keeps its time of day and is due once.
TEST(ScheduleTimes, AfterALongGapTheNextTimeLiesPastNow)
{
    ScopedEnvironment zone("TZ", "Europe/Paris");
    const struct {
        RepeatType repeat;
        Minute from;
        Minute now;
        Minute next;
    } cases[] = {
        {RepeatTypeDaily, {2026, 3, 1, 8, 0}, {2026, 3, 10, 12, 0}, {2026, 3, 11, 8, 0}},
        {RepeatTypeDaily, {2026, 3, 1, 8, 0}, {2026, 3, 1, 8, 0}, {2026, 3, 2, 8, 0}},
        {RepeatTypeWeekly, {2026, 1, 5, 7, 15}, {2026, 4, 1, 0, 0}, {2026, 4, 6, 7, 15}},
        {RepeatTypeWeekdays, {2026, 3, 27, 8, 0}, {2026, 3, 31, 9, 0}, {2026, 4, 1, 8, 0}},
        {RepeatTypeMonthly, {2026, 1, 15, 8, 0}, {2026, 6, 20, 8, 0}, {2026, 7, 15, 8, 0}},
        // Stepped through February's 28th, the event is back on its own day after it.
        {RepeatTypeMonthly, {2026, 1, 31, 8, 0}, {2026, 3, 1, 8, 0}, {2026, 3, 31, 8, 0}},
        {RepeatTypeOnce, {2026, 1, 15, 8, 0}, {2026, 6, 20, 8, 0}, {2026, 1, 15, 8, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NextOccurrenceAfter(At(c.from), c.repeat, At(c.now)), At(c.next)) << "repeat " << c.repeat;
}

// An event keeps its own time of day: on the day its time falls in the spring gap it moves past
// the gap, and the step after that day is back at its time.
TEST(ScheduleTimes, ATimeInTheSpringGapMovesForThatDayOnly)
{
    ScopedEnvironment zone("TZ", "Europe/Paris");
    constexpr int HalfPastTwo = 2 * 3600 + 30 * 60;
    // Paris springs forward on 28 March 2027, a Sunday.
    const struct {
        RepeatType repeat;
        Minute from;
        Minute gapDay;
        Minute after;
    } cases[] = {
        {RepeatTypeDaily, {2027, 3, 27, 2, 30}, {2027, 3, 28, 3, 30}, {2027, 3, 29, 2, 30}},
        {RepeatTypeWeekly, {2027, 3, 21, 2, 30}, {2027, 3, 28, 3, 30}, {2027, 4, 4, 2, 30}},
        {RepeatTypeWeekends, {2027, 3, 27, 2, 30}, {2027, 3, 28, 3, 30}, {2027, 4, 3, 2, 30}},
        {RepeatTypeMonthly, {2027, 2, 28, 2, 30}, {2027, 3, 28, 3, 30}, {2027, 4, 28, 2, 30}},
    };
    for (const auto& c : cases) {
        const std::int64_t gapDay = NextOccurrence(At(c.from), c.repeat, HalfPastTwo);
        EXPECT_EQ(gapDay, At(c.gapDay)) << "repeat " << c.repeat;
        EXPECT_EQ(NextOccurrence(gapDay, c.repeat, HalfPastTwo), At(c.after)) << "repeat " << c.repeat;
        EXPECT_EQ(NextOccurrenceAfter(At(c.from), c.repeat, gapDay, HalfPastTwo), At(c.after)) << "repeat " << c.repeat;
    }
}

TEST(ScheduleForm, DurationDigitsBeyondAnIntCountAsNoLimit)
{
    const std::pair<const wchar_t*, int> cases[] = {
        {L"", 0}, {L"0", 0}, {L"30", 30}, {L"2147483647", 2147483647}, {L"2147483648", 0}, {L"99999999999999999999", 0},
    };
    for (const auto& [text, minutes] : cases)
        EXPECT_EQ(DurationMinutes(text), minutes);
}

} // namespace
