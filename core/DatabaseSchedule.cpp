// Scheduled events: what the scheduler plays or records, and when. Both loads read the columns in
// the order ReadEvent expects.
#include "core/Database.h"
#include "core/DatabaseStatement.h"
#include "core/Translation.h"
#include "platform/system/TextHelpers.h"

#include <langinfo.h>

#include <clocale>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace {

// The columns in the order ReadEvent reads them.
const std::string SelectEvents = "SELECT id, name, action, source_type, source_path, radio_station_id, scheduled_time, "
                                 "repeat_type, enabled, last_run, duration, stop_action, wall_clock, month_day "
                                 "FROM scheduled_events ";

// Column indexes must match SelectEvents. The stored integers are cast to the enums as they stand.
ScheduledEvent ReadEvent(const DbStatement& row)
{
    ScheduledEvent event;
    event.id = static_cast<int>(row.Int64(0));
    event.name = row.Text(1);
    event.action = static_cast<ScheduleAction>(row.Int(2));
    event.sourceType = static_cast<ScheduleSource>(row.Int(3));
    event.sourcePath = row.Text(4);
    event.radioStationId = row.Int(5);
    event.scheduledTime = row.Int64(6);
    event.repeatType = static_cast<RepeatType>(row.Int(7));
    // Any non-zero stored value counts as enabled.
    event.enabled = row.Int(8) != 0;
    event.lastRun = row.Int64(9);
    event.duration = row.Int(10);
    event.stopAction = static_cast<StopAction>(row.Int(11));
    event.wallClock = row.Int(12);
    event.monthDay = row.Int(13);
    return event;
}

// Converts in the local time zone into a caller-owned struct; a failed conversion becomes nullopt.
std::optional<std::tm> LocalTime(std::int64_t time)
{
    const std::time_t seconds = static_cast<std::time_t>(time);
    std::tm local {};
    if (localtime_r(&seconds, &local) == nullptr)
        return std::nullopt;
    return local;
}

// Seconds after local midnight.
int LocalTimeOfDay(std::int64_t time)
{
    const std::optional<std::tm> local = LocalTime(time);
    // For example, 07:30:15 local gives 7*3600 + 30*60 + 15 = 27015; a failed conversion gives -1.
    return local ? local->tm_hour * 3600 + local->tm_min * 60 + local->tm_sec : -1;
}

// Day 1 to 31 in local time, or -1 on failure; add and update store it as month_day, as they store
// LocalTimeOfDay as wall_clock.
int LocalDayOfMonth(std::int64_t time)
{
    const std::optional<std::tm> local = LocalTime(time);
    return local ? local->tm_mday : -1;
}

std::vector<ScheduledEvent> LoadEvents(DbStatement& query)
{
    std::vector<ScheduledEvent> events;
    while (query.NextRow())
        events.push_back(ReadEvent(query));
    return events;
}

// The returned English words are translation keys for Translate; a value outside the enum gives
// Unknown.
const char* ActionKey(ScheduleAction action)
{
    switch (action) {
    case ScheduleActionPlay: return "Play";
    case ScheduleActionRecord: return "Record";
    case ScheduleActionPlayRecord: return "Play+Record";
    }
    return "Unknown";
}

const char* RepeatKey(RepeatType repeat)
{
    switch (repeat) {
    case RepeatTypeOnce: return "Once";
    case RepeatTypeDaily: return "Daily";
    case RepeatTypeWeekly: return "Weekly";
    case RepeatTypeWeekdays: return "Weekdays";
    case RepeatTypeWeekends: return "Weekends";
    case RepeatTypeMonthly: return "Monthly";
    }
    return "Unknown";
}

bool IsCLocale(std::string_view name)
{
    // Also matches names such as C.UTF-8.
    return name == "C" || name == "POSIX" || name.starts_with("C.");
}

// The system's short date format with the whole year: a list of events years ahead stays clear.
std::string DateFormat()
{
    // A null locale argument queries the LC_TIME setting without changing it; the C and POSIX
    // locales keep the year-first order.
    const char* time = std::setlocale(LC_TIME, nullptr);
    if (time == nullptr || IsCLocale(time))
        return "%Y-%m-%d";
    std::string format = nl_langinfo(D_FMT);
    // Each two-digit year %y becomes the full %Y, e.g. %d/%m/%y gives %d/%m/%Y; the search resumes
    // past the replaced pair.
    for (std::size_t at = format.find("%y"); at != std::string::npos; at = format.find("%y", at + 2))
        format[at + 1] = 'Y';
    return format.empty() ? "%Y-%m-%d" : format;
}

// The local date and time of the seconds since 1970 as the line shows them.
std::wstring ScheduleRowDateTime(std::int64_t time)
{
    const std::time_t seconds = static_cast<std::time_t>(time);
    std::tm local{};
    char text[96] = "";
    // If the local conversion fails, text stays empty and the row shows no date; otherwise a
    // 24-hour time follows the date.
    if (localtime_r(&seconds, &local) != nullptr)
        std::strftime(text, sizeof text, (DateFormat() + " %H:%M").c_str(), &local);
    return Utf8ToWide(text);
}

// As the scheduler's list shows it, in the current language: "[On] News - Record @ 2024-05-01 07:00
// (Daily) [30 min]"; the date in the order of the system's date format (LC_TIME: "01/05/2024"
// under fr_FR), always with the whole year. The C locale names no one's order and keeps the year
// first.
std::wstring EventListText(const ScheduledEvent& event)
{
    std::wstring text = Translate(event.enabled ? "[On]" : "[Off]") + L" " + event.name;
    text += L" - " + Translate(ActionKey(event.action));
    text += L" @ " + ScheduleRowDateTime(event.scheduledTime);
    text += L" (" + Translate(RepeatKey(event.repeatType)) + L")";
    // A duration of 0 or less adds no minutes part.
    if (event.duration > 0)
        text += L" [" + CountedText("%d min", event.duration) + L"]";
    return text;
}

} // namespace

int DbAddScheduledEvent(const std::wstring& name, ScheduleAction action, ScheduleSource sourceType,
    const std::wstring& sourcePath, int radioStationId, std::int64_t scheduledTime, RepeatType repeatType,
    bool enabled, int duration, StopAction stopAction)
{
    // last_run starts at 0, so the event becomes due once its time passes. The result is the new
    // id, or -1.
    return DbStatement("INSERT INTO scheduled_events (name, action, source_type, source_path, radio_station_id, "
                       "scheduled_time, repeat_type, enabled, last_run, duration, stop_action, wall_clock, month_day) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?)",
        name, static_cast<int>(action), static_cast<int>(sourceType), sourcePath, radioStationId, scheduledTime,
        static_cast<int>(repeatType), enabled ? 1 : 0, duration, static_cast<int>(stopAction),
        LocalTimeOfDay(scheduledTime), LocalDayOfMonth(scheduledTime))
        .Insert(DbLoss::Schedule);
}

std::vector<ScheduledEvent> DbLoadScheduledEvents()
{
    // SelectEvents ends with a space, so the clause appends directly; ties in time break on id.
    DbStatement query((SelectEvents + "ORDER BY scheduled_time, id").c_str());
    std::vector<ScheduledEvent> events = LoadEvents(query);
    for (ScheduledEvent& event : events)
        event.listText = EventListText(event);
    return events;
}

std::vector<ScheduledEvent> DbLoadDueScheduledEvents(std::int64_t now)
{
    // For example, an event at 1000 with last_run 0 is due at now 1005. It stops being due once
    // last_run reaches scheduled_time or scheduled_time moves past now.
    DbStatement query((SelectEvents + "WHERE enabled = 1 AND scheduled_time <= ? AND last_run < scheduled_time "
                                      "ORDER BY scheduled_time, id")
                          .c_str(),
        now);
    return LoadEvents(query);
}

bool DbUpdateScheduledEvent(int id, const std::wstring& name, ScheduleAction action, ScheduleSource sourceType,
    const std::wstring& sourcePath, int radioStationId, std::int64_t scheduledTime, RepeatType repeatType,
    bool enabled, int duration, StopAction stopAction)
{
    // last_run is left as it is, so moving an event to a time at or before its last run keeps it
    // from becoming due. wall_clock is always recomputed, while month_day changes only when the
    // stored time differs from the new one. SQLite compares against the row's old scheduled_time
    // here. The result is true even when no row has this id.
    return DbStatement("UPDATE scheduled_events SET name = ?, action = ?, source_type = ?, source_path = ?, "
                       "radio_station_id = ?, scheduled_time = ?, repeat_type = ?, enabled = ?, duration = ?, "
                       "stop_action = ?, wall_clock = ?, "
                       "month_day = CASE WHEN scheduled_time = ? THEN month_day ELSE ? END WHERE id = ?",
        name, static_cast<int>(action), static_cast<int>(sourceType), sourcePath, radioStationId, scheduledTime,
        static_cast<int>(repeatType), enabled ? 1 : 0, duration, static_cast<int>(stopAction),
        LocalTimeOfDay(scheduledTime), scheduledTime, LocalDayOfMonth(scheduledTime), std::int64_t { id })
        .Run(DbLoss::Schedule);
}

// Completes, and returns true, even when no row has this id.
bool DbSetScheduledEventEnabled(int id, bool enabled)
{
    return DbStatement("UPDATE scheduled_events SET enabled = ? WHERE id = ?", enabled ? 1 : 0, std::int64_t { id })
        .Run(DbLoss::Schedule);
}

// Reported as background bookkeeping, once until a write succeeds again.
bool DbSetScheduledEventLastRun(int id, std::int64_t time)
{
    return DbStatement("UPDATE scheduled_events SET last_run = ? WHERE id = ?", time, std::int64_t { id })
        .Run(DbLoss::ScheduleBookkeeping);
}

// wall_clock and month_day keep the values from the last add or update.
bool DbSetScheduledEventTime(int id, std::int64_t time)
{
    return DbStatement("UPDATE scheduled_events SET scheduled_time = ? WHERE id = ?", time, std::int64_t { id })
        .Run(DbLoss::ScheduleBookkeeping);
}

bool DbDeleteScheduledEvent(int id)
{
    return DbStatement("DELETE FROM scheduled_events WHERE id = ?", std::int64_t { id }).Run(DbLoss::ScheduleRemoval);
}
