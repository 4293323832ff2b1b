#pragma once
// The units by which the seek commands move: amounts of time, numbers of playlist items, or one
// chapter (unit 12, which has no row).
#include <array>

struct SeekUnit {
    double amount; // seconds for a time unit, items for a track unit
    const char* name; // translation key, spoken translated
    int checkboxId; // of the Options dialog
    bool trackUnit;
};

inline constexpr int SeekUnitChapter = 12;

extern const std::array<SeekUnit, 12> SeekUnitTable;

// direction -1 (previous) or +1 (next); speaks the unit reached.
void CycleSeekUnit(int direction);
// The amount of the current unit; 5 for the chapter unit or a value outside the table.
double GetCurrentSeekAmount();
void SpeakSeekUnit();
