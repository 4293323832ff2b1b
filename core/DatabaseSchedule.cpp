// Scheduled events: what the scheduler plays or records, and when. Both loads read the columns in
// the order ReadEvent expects.
#include "core/Database.h"
#include "core/DatabaseStatement.h"

#include "platform/system/TextHelpers.h"

#include <ctime>
#include <optional>
#include <string>

namespace {

// The columns in the order ReadEvent reads them.
const std::string SelectEvents = "SELECT id, name, action, source_type, source_path, radio_station_id, scheduled_time, "
                                 "repeat_type, enabled, last_run, duration, stop_action, wall_clock, month_day "
                                 "FROM scheduled_events ";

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
    event.enabled = row.Int(8) != 0;
    event.lastRun = row.Int64(9);
    event.duration = row.Int(10);
    event.stopAction = static_cast<StopAction>(row.Int(11));
    event.wallClock = row.Int(12);
    event.monthDay = row.Int(13);
    return event;
}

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
    return local ? local->tm_hour * 3600 + local->tm_min * 60 + local->tm_sec : -1;
}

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

const wchar_t* ActionWord(ScheduleAction action)
{
    switch (action) {
    case ScheduleActionPlay: return L"Play";
    case ScheduleActionRecord: return L"Record";
    case ScheduleActionPlayRecord: return L"Play+Record";
    }
    return L"Unknown";
}

const wchar_t* RepeatWord(RepeatType repeat)
{
    switch (repeat) {
    case RepeatTypeOnce: return L"Once";
    case RepeatTypeDaily: return L"Daily";
    case RepeatTypeWeekly: return L"Weekly";
    case RepeatTypeWeekdays: return L"Weekdays";
    case RepeatTypeWeekends: return L"Weekends";
    case RepeatTypeMonthly: return L"Monthly";
    }
    return L"Unknown";
}

std::wstring LocalDateTime(std::int64_t time)
{
    const std::time_t seconds = static_cast<std::time_t>(time);
    std::tm local {};
    char text[64] = "";
    if (localtime_r(&seconds, &local) != nullptr)
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return Utf8ToWide(text);
}

// Untranslated, as the scheduler's list shows it: "[On] News - Record @ 2024-05-01 07:00 (Daily) [30 min]".
std::wstring EventListText(const ScheduledEvent& event)
{
    std::wstring text = event.enabled ? L"[On] " : L"[Off] ";
    text += event.name;
    text += L" - ";
    text += ActionWord(event.action);
    text += L" @ " + LocalDateTime(event.scheduledTime);
    text += L" (" + std::wstring(RepeatWord(event.repeatType)) + L")";
    if (event.duration > 0)
        text += L" [" + std::to_wstring(event.duration) + L" min]";
    return text;
}

} // namespace

int DbAddScheduledEvent(const std::wstring& name, ScheduleAction action, ScheduleSource sourceType,
    const std::wstring& sourcePath, int radioStationId, std::int64_t scheduledTime, RepeatType repeatType,
    bool enabled, int duration, StopAction stopAction)
{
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
    DbStatement query((SelectEvents + "ORDER BY scheduled_time, id").c_str());
    std::vector<ScheduledEvent> events = LoadEvents(query);
    for (ScheduledEvent& event : events)
        event.listText = EventListText(event);
    return events;
}

std::vector<ScheduledEvent> DbLoadDueScheduledEvents(std::int64_t now)
{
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
    return DbStatement("UPDATE scheduled_events SET name = ?, action = ?, source_type = ?, source_path = ?, "
                       "radio_station_id = ?, scheduled_time = ?, repeat_type = ?, enabled = ?, duration = ?, "
                       "stop_action = ?, wall_clock = ?, "
                       "month_day = CASE WHEN scheduled_time = ? THEN month_day ELSE ? END WHERE id = ?",
        name, static_cast<int>(action), static_cast<int>(sourceType), sourcePath, radioStationId, scheduledTime,
        static_cast<int>(repeatType), enabled ? 1 : 0, duration, static_cast<int>(stopAction),
        LocalTimeOfDay(scheduledTime), scheduledTime, LocalDayOfMonth(scheduledTime), std::int64_t { id })
        .Run(DbLoss::Schedule);
}

bool DbSetScheduledEventEnabled(int id, bool enabled)
{
    return DbStatement("UPDATE scheduled_events SET enabled = ? WHERE id = ?", enabled ? 1 : 0, std::int64_t { id })
        .Run(DbLoss::Schedule);
}

bool DbSetScheduledEventLastRun(int id, std::int64_t time)
{
    return DbStatement("UPDATE scheduled_events SET last_run = ? WHERE id = ?", time, std::int64_t { id })
        .Run(DbLoss::ScheduleBookkeeping);
}

bool DbSetScheduledEventTime(int id, std::int64_t time)
{
    return DbStatement("UPDATE scheduled_events SET scheduled_time = ? WHERE id = ?", time, std::int64_t { id })
        .Run(DbLoss::ScheduleBookkeeping);
}

bool DbDeleteScheduledEvent(int id)
{
    return DbStatement("DELETE FROM scheduled_events WHERE id = ?", std::int64_t { id }).Run(DbLoss::ScheduleRemoval);
}
