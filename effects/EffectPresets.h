#pragma once
// Named effect presets.
#include <string>
#include <vector>

// In the order the preset menu lists them.
std::vector<std::wstring> ReadPresetNames();
bool LoadEffectPreset(const std::wstring& name);
bool DeleteEffectPreset(const std::wstring& name);
