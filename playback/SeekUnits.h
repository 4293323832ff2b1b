#pragma once
// The units by which the seek commands move: amounts of time, numbers of playlist items, or one
// chapter (unit 12, which has no row). User-interface thread.
#include <array>

struct SeekUnit {
    double amount; // seconds for a time unit, items for a track unit
    const char* name; // translation key, spoken translated
    int checkboxId; // of the Options dialog
    bool trackUnit;
};

inline constexpr int SeekUnitChapter = 12;

extern const std::array<SeekUnit, 12> SeekUnitTable;

// A unit the user can step to: switched on (track units only while the playlist holds at least
// two items), or the chapter unit while ChapterSeek is on and the item has chapters.
bool IsSeekUnitOffered(int unit);
// direction -1 (previous) or +1 (next), without wrap-around; speaks the unit reached.
void CycleSeekUnit(int direction);
// The amount of the current unit; 5 for the chapter unit or a value outside the table.
double GetCurrentSeekAmount();
void SpeakSeekUnit();
// The seek commands: sign -1 back, +1 forward, by the current unit. A track unit with fewer than
// two items moves by the first enabled time unit instead.
void SeekByCurrentUnit(int sign);
