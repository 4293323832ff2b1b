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

void SetEffectGroupEnabled(int group, bool on)
{
    if (IsGroup(group))
        EffectGroupEnabled[group] = on;
}

bool IsEffectGroupEnabled(int group)
{
    if (group == 0)
        return CurrentReverbAlgorithm > 0;
    return IsGroup(group) && EffectGroupEnabled[group];
}
