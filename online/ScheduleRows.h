#pragma once
// The Scheduler dialog's lines, made from each event's fields as the list is shown, so that they
// read in the listener's language while the library keeps its English list texts.
#include "core/Database.h"

#include <string>

// "[On] News - Record @ 2024-05-01 07:00 (Daily) [30 min]" in the current language; the date in
// the order of the system's date format (LC_TIME: "01/05/2024" under fr_FR), always with the
// whole year. The C locale names no one's order and keeps the year first.
std::wstring ScheduleRowText(const ScheduledEvent& event);
