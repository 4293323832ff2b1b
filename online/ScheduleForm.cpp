/*
 * Checks a filled-in schedule form and writes it to the database, either as a new event or as an
 * update of the edited one, and gives each check outcome its message text and caption.
 * SaveScheduleForm checks the name first, then the source. A radio event needs a favourite that
 * still exists: its URL becomes the stored path and its id the station id. A file event needs a
 * path. Store turns the typed duration into minutes and chooses update or add by whether an edited
 * id was passed.
 */
#include "online/ScheduleForm.h"

#include <climits>
#include <ctime>

namespace {

// Loads the whole favourites list on each call and returns the URL of the first favourite with
// this id.
std::optional<std::wstring> FavoriteUrl(int id)
{
    for (const RadioFavorite& favorite : DbLoadRadioFavorites()) {
        if (favorite.id == id)
            return favorite.url;
    }
    return std::nullopt;
}

bool Store(const ScheduleForm& form, const std::wstring& path, int stationId, std::optional<int> editedId)
{
    const int minutes = DurationMinutes(form.duration);
    if (editedId)
        return DbUpdateScheduledEvent(*editedId, form.name, form.action, form.source, path, stationId,
            form.scheduledTime, form.repeat, form.enabled, minutes, form.stop);
    // The add call's result counts as stored only when it is zero or more; the update call's bool
    // is passed through as it is.
    return DbAddScheduledEvent(form.name, form.action, form.source, path, stationId, form.scheduledTime, form.repeat,
               form.enabled, minutes, form.stop) >= 0;
}

} // namespace

ScheduleFormResult SaveScheduleForm(const ScheduleForm& form, std::optional<int> editedId)
{
    if (form.name.empty())
        return ScheduleFormResult::NoName;
    std::wstring path = form.filePath;
    // Stays 0 for file events; only a radio event sets the favourite's id here.
    int stationId = 0;
    if (form.source == ScheduleSourceRadio) {
        const std::optional<std::wstring> url = form.favoriteId ? FavoriteUrl(*form.favoriteId) : std::nullopt;
        if (!url)
            return ScheduleFormResult::NoStation;
        path = *url;
        stationId = *form.favoriteId;
    } else if (path.empty()) {
        return ScheduleFormResult::NoFile;
    }
    return Store(form, path, stationId, editedId) ? ScheduleFormResult::Saved : ScheduleFormResult::Failed;
}

ScheduleFormMessage ScheduleFormMessageFor(ScheduleFormResult result, bool editing)
{
    switch (result) {
    case ScheduleFormResult::NoName: return {"Please enter a name.", "Add Schedule"};
    case ScheduleFormResult::NoStation: return {"Please select a radio station.", "Add Schedule"};
    case ScheduleFormResult::NoFile: return {"Please select a file.", "Add Schedule"};
    case ScheduleFormResult::Failed:
        return editing ? ScheduleFormMessage{"Failed to update scheduled event.", "Edit Schedule"}
                       : ScheduleFormMessage{"Failed to add scheduled event.", "Add Schedule"};
    // Saved, and any value outside the enum, falls through to the empty pair.
    case ScheduleFormResult::Saved: break;
    }
    return {"", ""};
}

std::int64_t LocalMinuteTime(int year, int month, int day, int hour, int minute)
{
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_isdst = -1;
    // mktime normalises out-of-range fields (day 32 of month 1 becomes 1 February) and returns -1
    // when the time cannot be represented.
    return static_cast<std::int64_t>(std::mktime(&local));
}

int DurationMinutes(const std::wstring& digits)
{
    long long value = 0;
    for (wchar_t c : digits) {
        if (c < L'0' || c > L'9')
            return 0;
        value = value * 10 + (c - L'0');
        // Checked after every digit, so the value never exceeds INT_MAX before the next multiply:
        // "2147483648" gives 0, "90" gives 90, and an empty string gives 0.
        if (value > INT_MAX)
            return 0;
    }
    return static_cast<int>(value);
}
