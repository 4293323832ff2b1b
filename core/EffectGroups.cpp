/*
 * Keeps one atomic switch per effect group. Storing swaps a switch in and returns the old one,
 * while reads of group 0 follow the chosen reverb algorithm instead of the switch.
 */
#include "core/EffectGroups.h"

#include "core/AppSettings.h"

#include <array>
#include <atomic>

namespace {

std::array<std::atomic<bool>, EffectGroupCount> EffectGroupEnabled {};

bool IsGroup(int group)
{
    return group >= 0 && group < EffectGroupCount;
}

} // namespace

bool StoreEffectGroupSwitch(int group, bool on)
{
    // A group out of range short-circuits to false before the array is touched.
    return IsGroup(group) && EffectGroupEnabled[group].exchange(on);
}

bool IsEffectGroupEnabled(int group)
{
    if (group == 0)
        return CurrentReverbAlgorithm > 0;
    return IsGroup(group) && EffectGroupEnabled[group];
}
