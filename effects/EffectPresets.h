#pragma once
// Named effect presets in the settings file: the stream-control switches, pitch, tempo and rate,
// the reverb algorithm, the group switches and parameters 1 to 37 (never the volume). The list of
// names is [Presets] Count and Name0 ...; each preset is the section "Preset_" + its name.
// User-interface thread.
#include <string>
#include <vector>

std::wstring MakePresetSectionName(const std::wstring& name);

// In the order of saving; empty entries are skipped, each name is at most 127 characters.
std::vector<std::wstring> ReadPresetNames();
void WritePresetNames(const std::vector<std::wstring>& names);

// Names are kept as the section name of the settings file, whose names do not tell case apart:
// two names that differ only in case are one preset.
bool SamePresetName(const std::wstring& a, const std::wstring& b);

// A name as it is kept: without blanks and tabs at its ends, at most 127 characters.
std::wstring CleanPresetName(const std::wstring& name);
// The name typed into the Save Effect Preset prompt as it is offered for saving: cleaned, and
// each "[", "]", "=", CR and LF replaced by "_".
std::wstring PresetNameFromPrompt(const std::wstring& typed);
// The English text (a translation key) of why a cleaned name cannot be kept, null when it can:
// "[", "]", "=", ";", "/", "\" and control characters would change the settings file's layout.
const char* PresetNameRefusal(const std::wstring& name);

// False for an empty or refused name, else writes the preset and lists the name (once); true.
// Saving never changes what plays.
bool SaveEffectPreset(const std::wstring& name);
// Applies the preset as the commands would (switches, reverb, values, to what plays too); false,
// changing nothing, for an empty name or a preset that does not exist.
bool LoadEffectPreset(const std::wstring& name);
// Removes the preset's section and its name; true when a listed name was removed.
bool DeleteEffectPreset(const std::wstring& name);

// Saving under a name the user gave: a refused name is refused aloud; an existing preset is
// replaced only when the user says Yes to the question; "Saved preset" and the name are spoken
// after a save. True when the preset was saved.
bool SavePresetNamed(const std::wstring& name);
