/*
 * Builds one Scheduler line from an event: its on/off mark, name, action, date and time, repeat
 * kind and, when set, duration. Every label goes through Translate. The date follows the LC_TIME
 * locale's own date format, but with the year widened to four digits. Under the C or POSIX locale
 * it falls back to year-month-day.
 */
#include "online/ScheduleRows.h"

#include "core/Translation.h"
#include "platform/system/TextHelpers.h"

#include <langinfo.h>

#include <clocale>
#include <ctime>
#include <string_view>

namespace {

const char* ActionKey(ScheduleAction action)
{
    switch (action) {
    case ScheduleActionPlay: return "Play";
    case ScheduleActionRecord: return "Record";
    case ScheduleActionPlayRecord: return "Play+Record";
    }
    // An action value outside the enum gets the "Unknown" key, and so does a repeat value below.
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
    return name == "C" || name == "POSIX" || name.starts_with("C.");
}

// The system's short date format with the whole year: a list of events years ahead stays clear.
std::string DateFormat()
{
    const char* time = std::setlocale(LC_TIME, nullptr);
    if (time == nullptr || IsCLocale(time))
        return "%Y-%m-%d";
    std::string format = nl_langinfo(D_FMT);
    // Each two-digit year becomes a four-digit one: "%d/%m/%y" becomes "%d/%m/%Y". Searching on
    // from at + 2 skips the pair just changed.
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
    // When the conversion fails, the text stays empty and the line shows no date or time.
    if (localtime_r(&seconds, &local) != nullptr)
        std::strftime(text, sizeof text, (DateFormat() + " %H:%M").c_str(), &local);
    return Utf8ToWide(text);
}

} // namespace

std::wstring ScheduleRowText(const ScheduledEvent& event)
{
    std::wstring text = Translate(event.enabled ? "[On]" : "[Off]") + L" " + event.name;
    text += L" - " + Translate(ActionKey(event.action));
    text += L" @ " + ScheduleRowDateTime(event.scheduledTime);
    text += L" (" + Translate(RepeatKey(event.repeatType)) + L")";
    // A duration of zero or less adds no bracketed minutes.
    if (event.duration > 0)
        text += L" [" + CountedText("%d min", event.duration) + L"]";
    return text;
}
