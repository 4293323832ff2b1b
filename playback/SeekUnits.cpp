#include "playback/SeekUnits.h"

#include "core/AppSettings.h"

const std::array<SeekUnit, 12> SeekUnitTable = {{
    {1, "1 second", 510, false},
    {5, "5 seconds", 511, false},
    {10, "10 seconds", 512, false},
    {30, "30 seconds", 513, false},
    {60, "1 minute", 514, false},
    {300, "5 minutes", 515, false},
    {600, "10 minutes", 516, false},
    {1800, "30 minutes", 545, false},
    {3600, "1 hour", 546, false},
    {1, "1 track", 517, true},
    {5, "5 tracks", 518, true},
    {10, "10 tracks", 519, true},
}};

void CycleSeekUnit(int) {}

double GetCurrentSeekAmount()
{
    if (CurrentSeekUnit < 0 || CurrentSeekUnit >= static_cast<int>(SeekUnitTable.size()))
        return 5;
    return SeekUnitTable[static_cast<size_t>(CurrentSeekUnit)].amount;
}

void SpeakSeekUnit() {}
