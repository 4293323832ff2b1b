#pragma once
// What the Add/Edit Scheduled Event dialog collects, checked and saved as an event. The dialog
// knows its controls; this knows the rules. User-interface thread.
#include <cstdint>
#include <optional>
#include <string>

#include "core/Database.h"

struct ScheduleForm {
    std::wstring name;
    ScheduleAction action = ScheduleActionPlay;
    ScheduleSource source = ScheduleSourceFile;
    std::wstring filePath;
    std::optional<int> favoriteId; // the chosen radio favourite
    std::int64_t scheduledTime = 0;
    RepeatType repeat = RepeatTypeOnce;
    bool enabled = true;
    std::wstring duration; // the digits typed
    StopAction stop = StopActionBoth;
};

enum class ScheduleFormResult { Saved, NoName, NoStation, NoFile, Failed };

// Checks the form and adds the event, or updates the edited one. A radio event takes the
// favourite's URL as it is now; a favourite that is gone counts as none chosen.
ScheduleFormResult SaveScheduleForm(const ScheduleForm& form, std::optional<int> editedId);

// The warning or error for a result other than Saved: its text and caption (translation keys).
struct ScheduleFormMessage {
    const char* text;
    const char* caption;
};
ScheduleFormMessage ScheduleFormMessageFor(ScheduleFormResult result, bool editing);

// The seconds since 1970 of a local date (month 1 to 12) and time at second 0, daylight saving
// as it falls on that date.
std::int64_t LocalMinuteTime(int year, int month, int day, int hour, int minute);

// The minutes typed: digits only; a number beyond the range of an int counts as 0.
int DurationMinutes(const std::wstring& digits);
