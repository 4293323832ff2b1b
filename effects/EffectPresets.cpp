/*
 * Saves and loads named effect presets in the settings store. Each preset is a section named
 * "Preset_" plus its name, holding the stream-control flags, pitch, tempo, rate, reverb algorithm,
 * group switches and every parameter from Pitch on. A Presets section lists the names as Count and
 * Name0, Name1 and so on. Loading sets the stream controls, then the switches, then the
 * parameters, with the last two going through EffectControl so a playing stream takes them at
 * once.
 */
#include "effects/EffectPresets.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cwctype>
#include <limits>

#include "core/AppSettings.h"
#include "core/EffectGroups.h"
#include "core/EffectParams.h"
#include "core/SettingsStore.h"
#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "core/WindowPort.h"
#include "effects/EffectControl.h"
#include "platform/system/NumberText.h"
#include "platform/system/TextHelpers.h"

namespace {

constexpr std::wstring_view PresetsSection = L"Presets";
// Passed as the default when reading a preset's Pitch key; getting it back means the section lacks
// that key, and the preset is then treated as absent.
constexpr std::wstring_view MissingSentinel = L"__MISSING__";
constexpr std::size_t NameMaxLength = 127;
constexpr std::size_t NumberMaxLength = 63;
constexpr int PresetReverbAlgorithmCount = 4;

std::wstring Numbered(const wchar_t* key, std::size_t index)
{
    return key + FormatInt(static_cast<long long>(index));
}

wchar_t FoldCase(wchar_t c)
{
    // Folds only A to Z, so letters beyond ASCII compare with their case.
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

// A number of the preset file; NaN for what is not a finite number, which SetEffectParam turns
// into the row's default.
float ReadPresetNumber(const std::wstring& text)
{
    std::string narrow = WideToUtf8(text);
    // from_chars accepts neither leading blanks nor a plus sign, so both are removed first. It
    // then reads the longest number at the front, so "1.5 dB" gives 1.5, while "" or "inf" give
    // NaN.
    narrow.erase(0, narrow.find_first_not_of(" \t"));
    if (!narrow.empty() && narrow.front() == '+')
        narrow.erase(0, 1);
    float value = 0;
    const auto result = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    return result.ec == std::errc() && std::isfinite(value) ? value : std::numeric_limits<float>::quiet_NaN();
}

void WritePresetKeys(const std::wstring& section)
{
    for (std::size_t control = 0; control < StreamControlEnabled.size(); ++control)
        WriteSettingInt(section, Numbered(L"StreamEnabled", control), StreamControlEnabled[control] ? 1 : 0);
    // Pitch, tempo and rate are written twice: under their own keys with 4 decimals, and as Param
    // keys with 6 through the loop below.
    WriteSettingText(section, L"Pitch", FormatFixed(GetEffectParamValue(EffectParamId::Pitch), 4));
    WriteSettingText(section, L"Tempo", FormatFixed(GetEffectParamValue(EffectParamId::Tempo), 4));
    WriteSettingText(section, L"Rate", FormatFixed(GetEffectParamValue(EffectParamId::Rate), 4));
    WriteSettingInt(section, L"ReverbAlgorithm", CurrentReverbAlgorithm);
    for (int group = 0; group < EffectGroupCount; ++group)
        WriteSettingInt(section, Numbered(L"DSPEnabled", static_cast<std::size_t>(group)), IsEffectGroupEnabled(group) ? 1 : 0);
    // Starting at Pitch keeps volume out of presets, matching LoadParameters, which skips it.
    for (int id = EffectParamId::Pitch; id < EffectParamCount; ++id)
        WriteSettingText(section, Numbered(L"Param", static_cast<std::size_t>(id)), FormatFixed(GetEffectParamValue(id), 6));
}

// Pitch, tempo and rate as the preset gives them, before the parameters apply them.
void LoadStreamControls(const std::wstring& section)
{
    PlaybackPitch = ReadPresetNumber(ReadSettingText(section, L"Pitch", L"0", NumberMaxLength));
    PlaybackTempo = ReadPresetNumber(ReadSettingText(section, L"Tempo", L"0", NumberMaxLength));
    PlaybackRate = ReadPresetNumber(ReadSettingText(section, L"Rate", L"1", NumberMaxLength));
    for (std::size_t control = 0; control < StreamControlEnabled.size(); ++control) {
        const int fallback = StreamControlEnabled[control] ? 1 : 0;
        StreamControlEnabled[control] = ReadSettingInt(section, Numbered(L"StreamEnabled", control), fallback) != 0;
    }
}

void LoadSwitches(const std::wstring& section)
{
    const int algorithm = ReadSettingInt(section, L"ReverbAlgorithm", CurrentReverbAlgorithm);
    // An out-of-range algorithm is clamped, not ignored: a stored 7 loads as 3 (I3DL2).
    SetReverbAlgorithm(std::clamp(algorithm, 0, PresetReverbAlgorithmCount - 1));
    // DSPEnabled0 is not read: the reverb follows its algorithm.
    for (int group = 1; group < EffectGroupCount; ++group) {
        const int fallback = IsEffectGroupEnabled(group) ? 1 : 0;
        SetEffectGroupEnabled(group, ReadSettingInt(section, Numbered(L"DSPEnabled", static_cast<std::size_t>(group)), fallback) != 0);
    }
}

void LoadParameters(const std::wstring& section)
{
    for (const EffectParamInfo& row : EffectParamTable) {
        if (row.id == EffectParamId::Volume)
            continue;
        const std::wstring text = ReadSettingText(section, Numbered(L"Param", static_cast<std::size_t>(row.id)), L"", NumberMaxLength);
        // A parameter missing from the preset is set again to its current value. Because this runs
        // after LoadSwitches, each value is applied to the chain as the switches left it.
        SetEffectParam(row.id, text.empty() ? GetEffectParamValue(row.id) : ReadPresetNumber(text));
    }
}

bool IsListed(const std::wstring& name)
{
    const std::vector<std::wstring> names = ReadPresetNames();
    return std::any_of(names.begin(), names.end(), [&](const std::wstring& listed) { return SamePresetName(listed, name); });
}

} // namespace

std::wstring MakePresetSectionName(const std::wstring& name)
{
    return L"Preset_" + name;
}

std::vector<std::wstring> ReadPresetNames()
{
    std::vector<std::wstring> names;
    for (const int i : ReadSettingIndexes(PresetsSection, L"Count", L"Name")) {
        std::wstring name = ReadSettingText(PresetsSection, Numbered(L"Name", static_cast<std::size_t>(i)), L"", NameMaxLength);
        if (!name.empty())
            names.push_back(std::move(name));
    }
    return names;
}

void WritePresetNames(const std::vector<std::wstring>& names)
{
    SettingsWriteBatch batch;
    // Every old Name key is erased before the new list is written, so a shorter list leaves no
    // stale entries and the names are renumbered from Name0.
    for (const int i : ReadSettingIndexes(PresetsSection, L"Count", L"Name"))
        EraseSettingKey(PresetsSection, Numbered(L"Name", static_cast<std::size_t>(i)));
    WriteSettingInt(PresetsSection, L"Count", static_cast<int>(names.size()));
    for (std::size_t i = 0; i < names.size(); ++i)
        WriteSettingText(PresetsSection, Numbered(L"Name", i), names[i]);
}

bool SamePresetName(const std::wstring& a, const std::wstring& b)
{
    // Names of different lengths never match; otherwise each pair of characters is compared after
    // FoldCase.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [](wchar_t x, wchar_t y) { return FoldCase(x) == FoldCase(y); });
}

std::wstring CleanPresetName(const std::wstring& name)
{
    // The name is cut to 127 characters before the blanks are trimmed; "  Rock  " gives "Rock",
    // and a name of only blanks gives an empty string.
    std::wstring cut = name.substr(0, NameMaxLength);
    const std::size_t first = cut.find_first_not_of(L" \t");
    if (first == std::wstring::npos)
        return L"";
    return cut.substr(first, cut.find_last_not_of(L" \t") - first + 1);
}

std::wstring PresetNameFromPrompt(const std::wstring& typed)
{
    std::wstring name = CleanPresetName(typed);
    // std::wcschr also finds the string's terminating null, so without c != 0 a null character
    // would be replaced too; "a=b" becomes "a_b".
    std::replace_if(name.begin(), name.end(), [](wchar_t c) { return std::wcschr(L"[]=\r\n", c) != nullptr && c != 0; }, L'_');
    return name;
}

const char* PresetNameRefusal(const std::wstring& name)
{
    const bool unsafe = std::any_of(name.begin(), name.end(),
        [](wchar_t c) { return std::wcschr(L"[]=;/\\", c) != nullptr || std::iswcntrl(static_cast<wint_t>(c)); });
    return unsafe ? "Preset names cannot contain [ ] = ; / \\ or control characters." : nullptr;
}

bool SaveEffectPreset(const std::wstring& given)
{
    const std::wstring name = CleanPresetName(given);
    if (name.empty() || PresetNameRefusal(name) != nullptr)
        return false;
    SettingsWriteBatch batch;
    // The keys are written before the list is checked, so an existing preset of the same name is
    // overwritten without asking; SavePresetNamed is the function that asks.
    WritePresetKeys(MakePresetSectionName(name));
    std::vector<std::wstring> names = ReadPresetNames();
    const auto listed = std::find_if(names.begin(), names.end(), [&](const std::wstring& n) { return SamePresetName(n, name); });
    if (listed == names.end())
        names.push_back(name);
    else if (*listed != name)
        *listed = name; // the section now holds this spelling's preset
    else
        return true;
    // Reached only when the name is new or its spelling changed; an unchanged name leaves the list
    // as it was.
    WritePresetNames(names);
    return true;
}

bool LoadEffectPreset(const std::wstring& name)
{
    if (name.empty())
        return false;
    const std::wstring section = MakePresetSectionName(name);
    if (ReadSettingText(section, L"Pitch", MissingSentinel, MissingSentinel.size()) == MissingSentinel)
        return false;
    LoadStreamControls(section);
    LoadSwitches(section);
    LoadParameters(section);
    return true;
}

bool DeleteEffectPreset(const std::wstring& name)
{
    if (name.empty())
        return false;
    SettingsWriteBatch batch;
    // The section is erased whether or not the list held the name; false then means only that no
    // listed name matched.
    EraseSettingsSection(MakePresetSectionName(name));
    std::vector<std::wstring> names = ReadPresetNames();
    const auto removed = std::erase_if(names, [&](const std::wstring& n) { return SamePresetName(n, name); });
    if (removed == 0)
        return false;
    WritePresetNames(names);
    return true;
}

bool SavePresetNamed(const std::wstring& given)
{
    const std::wstring name = CleanPresetName(given);
    if (name.empty())
        return false;
    if (const char* refusal = PresetNameRefusal(name)) {
        SpeakWide(Translate(refusal), true);
        return false;
    }
    // Replacing an existing preset needs a Yes in the box; any other answer leaves both the list
    // and the preset as they were.
    if (IsListed(name) && ShowWindowMessageBox(Translate("A preset with this name already exists. Replace it?"),
                              Translate("Save Effect Preset"), MessageBoxIcon::Warning, MessageBoxButtons::YesNo) !=
            MessageBoxAnswer::Yes)
        return false;
    if (!SaveEffectPreset(name))
        return false;
    SpeakWide(Translate("Saved preset") + L" " + name, true);
    return true;
}
