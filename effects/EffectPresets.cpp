#include "effects/EffectPresets.h"

std::vector<std::wstring> ReadPresetNames()
{
    return {};
}

bool LoadEffectPreset(const std::wstring&)
{
    return false;
}

bool DeleteEffectPreset(const std::wstring&)
{
    return false;
}
