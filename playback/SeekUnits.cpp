/*
 * Keeps CurrentSeekUnit on a unit the user may use and carries out seeks by it. Units 0 to 11 are
 * the rows of SeekUnitTable, switched on by SeekUnitEnabled, and unit 12 is the chapter unit;
 * IsSeekUnitOffered rules on both. The stepping helpers walk indexes 0 to 12 asking it,
 * CycleSeekUnit moves and speaks the unit, and SeekByCurrentUnit turns it into a chapter move, a
 * playlist move or a time seek.
 */
#include "playback/SeekUnits.h"

#include "core/AppSettings.h"
#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "playback/Chapters.h"
#include "playback/Playlist.h"
#include "playback/Transport.h"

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

namespace {

// Index 1, the 5-second row, is used when no unit at all is offered.
constexpr int DefaultSeekUnit = 1;
// 13, the table rows plus the chapter unit: the range every loop here walks.
constexpr int UnitCount = SeekUnitChapter + 1;
constexpr const char* ChapterUnitName = "1 chapter";

bool IsTableUnit(int unit)
{
    return unit >= 0 && unit < static_cast<int>(SeekUnitTable.size());
}

const char* UnitName(int unit)
{
    if (unit == SeekUnitChapter)
        return ChapterUnitName;
    return IsTableUnit(unit) ? SeekUnitTable[static_cast<std::size_t>(unit)].name : nullptr;
}

void SpeakUnit(int unit)
{
    const char* name = UnitName(unit);
    if (name != nullptr)
        Speak(TranslateUtf8(name), true);
}

int FirstOfferedUnit()
{
    for (int unit = 0; unit < UnitCount; ++unit) {
        if (IsSeekUnitOffered(unit))
            return unit;
    }
    return -1;
}

int OfferedUnitCount()
{
    int count = 0;
    for (int unit = 0; unit < UnitCount; ++unit)
        count += IsSeekUnitOffered(unit) ? 1 : 0;
    return count;
}

// The next offered unit in the direction; the current one at either end.
int StepFrom(int unit, int direction)
{
    // From unit 12 with direction +1, next starts at 13, the loop never runs and 12 comes back;
    // steps also caps the walk at UnitCount.
    for (int next = unit + direction, steps = 0; next >= 0 && next < UnitCount && steps < UnitCount;
         next += direction, ++steps) {
        if (IsSeekUnitOffered(next))
            return next;
    }
    return unit;
}

void SeekByTrackUnit(const SeekUnit& unit, int sign)
{
    // With fewer than two items a track move has nowhere to go, so the first enabled time row in
    // table order seeks instead; with no time row enabled nothing happens.
    if (Playlist.size() >= 2) {
        MoveTrackBy(sign * static_cast<int>(unit.amount));
        return;
    }
    for (std::size_t i = 0; i < SeekUnitTable.size(); ++i) {
        if (SeekUnitEnabled[i] && !SeekUnitTable[i].trackUnit) {
            SeekBy(sign * SeekUnitTable[i].amount);
            return;
        }
    }
}

} // namespace

bool IsSeekUnitOffered(int unit)
{
    if (unit == SeekUnitChapter)
        return ChapterSeek && !ChapterList.empty();
    if (!IsTableUnit(unit) || !SeekUnitEnabled[static_cast<std::size_t>(unit)])
        return false;
    return !SeekUnitTable[static_cast<std::size_t>(unit)].trackUnit || Playlist.size() >= 2;
}

void CycleSeekUnit(int direction)
{
    const int offered = OfferedUnitCount();
    if (offered == 0) {
        CurrentSeekUnit = DefaultSeekUnit;
        SpeakUnit(DefaultSeekUnit);
        return;
    }
    // A unit no longer offered, after the playlist shrank or chapters went, is replaced by the
    // lowest offered one before stepping.
    if (!IsSeekUnitOffered(CurrentSeekUnit))
        CurrentSeekUnit = FirstOfferedUnit();
    // With one unit offered there is nothing to step to, so it is only spoken again.
    if (offered > 1)
        CurrentSeekUnit = StepFrom(CurrentSeekUnit, direction);
    SpeakUnit(CurrentSeekUnit);
}

double GetCurrentSeekAmount()
{
    if (!IsTableUnit(CurrentSeekUnit))
        return 5;
    return SeekUnitTable[static_cast<std::size_t>(CurrentSeekUnit)].amount;
}

void SpeakSeekUnit()
{
    SpeakUnit(CurrentSeekUnit);
}

void SeekByCurrentUnit(int sign)
{
    // The chapter unit has no table row, so it is handled before any table lookup.
    if (CurrentSeekUnit == SeekUnitChapter) {
        if (sign < 0)
            PreviousChapter();
        else
            NextChapter();
        return;
    }
    if (IsTableUnit(CurrentSeekUnit) && SeekUnitTable[static_cast<std::size_t>(CurrentSeekUnit)].trackUnit) {
        SeekByTrackUnit(SeekUnitTable[static_cast<std::size_t>(CurrentSeekUnit)], sign);
        return;
    }
    SeekBy(sign * GetCurrentSeekAmount());
}
