/*
 * Turns the main window's effect keys into changes of effect values and switches, and speaks the
 * result. Each command first lists the parameters open now and moves the file-level selection onto
 * that list when it has dropped out. It then computes a new value from the table row and hands it
 * to EffectControl. The announcement reads the value back with GetEffectParamValue, so the value
 * spoken is the one stored after clamping.
 */
#include "effects/EffectCommands.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

#include "core/AppSettings.h"
#include "core/EffectGroups.h"
#include "core/EffectParams.h"
#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "effects/EffectControl.h"
#include "playback/MediaOpen.h"

namespace {

// Indexed by ToggleStreamControl's control number; the English names are translation keys for
// SpeakSwitch.
constexpr std::array<const char*, 4> StreamControlNames{"Volume", "Pitch", "Tempo", "Rate"};
constexpr std::array<const char*, EffectGroupCount> EffectGroupNames{
    "Reverb", "Echo", "EQ", "Compressor", "Stereo Width", "Center Cancel", "Convolution", "3D Audio"};
// What cycling the reverb says, one translation key for each algorithm in order.
constexpr std::array<const char*, 4> ReverbAnnouncements{"Reverb: Off", "Reverb: Freeverb", "Reverb: DX8 Reverb",
    "Reverb: I3DL2 Reverb"};
constexpr float SemitoneSpeed = 1.0594631f;
constexpr std::size_t AnnouncementLength = 63;

// The selection; lives for the run only. User-interface thread.
int SelectedEffectParam = EffectParamId::Volume;

// Ids of the reverb rows that belong to an algorithm (1 Freeverb, 2 DX8, 3 I3DL2).
bool BelongsToReverb(int id, int algorithm)
{
    // Each case depends on an algorithm's rows having consecutive ids between the two named ones.
    switch (algorithm) {
    case 1: return id >= EffectParamId::ReverbMix && id <= EffectParamId::ReverbDamp;
    case 2: return id >= EffectParamId::DX8ReverbTime && id <= EffectParamId::DX8ReverbMix;
    case 3: return id >= EffectParamId::I3DL2Room && id <= EffectParamId::I3DL2Density;
    default: return false;
    }
}

bool IsAvailable(const EffectParamInfo& row)
{
    // Rows with a negative group are the four stream controls, and their id doubles as the index
    // into StreamControlEnabled.
    if (row.group < 0)
        return row.id < 4 && StreamControlEnabled[row.id];
    // Reverb rows follow the chosen algorithm rather than a group switch, so with algorithm 0 no
    // reverb row is open.
    if (row.group == 0)
        return BelongsToReverb(row.id, CurrentReverbAlgorithm);
    return IsEffectGroupEnabled(row.group);
}

// The number with this many decimals, as "%.*f" writes it in the "C" locale.
std::string Fixed(double value, int decimals)
{
    std::array<char, 64> buffer{};
    // std::to_chars ignores the locale, so the decimal point stays a point whatever the user's
    // locale; 0.256 with 2 decimals gives "0.26".
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
    return std::string(buffer.data(), result.ptr);
}

std::string Signed(double value, int decimals)
{
    std::string text = Fixed(value, decimals);
    // Zero and positive values get a plus sign, so 3 semitones read "+3" and 0 reads "+0".
    return text.front() == '-' ? text : "+" + text;
}

// Ids 8, 11 and 23 step by less than 1: their value is spoken with the decimals that show it.
int Decimals(int id)
{
    switch (id) {
    case EffectParamId::DX8ReverbHFRatio: return 3;
    case EffectParamId::Rate:
    case EffectParamId::I3DL2DecayTime:
    case EffectParamId::CompAttack: return 2;
    default: return 0;
    }
}

// The parameter's name and unit in the user's language (the table's English is their key).
std::string Announcement(const EffectParamInfo& row, float value)
{
    const std::string name = TranslateUtf8(row.name);
    const std::string unit = TranslateUtf8(row.unit);
    switch (row.id) {
    case EffectParamId::Volume:
        // Volume is spoken as a percentage rounded half up: 0.25 gives 25, and an amplified 1.5
        // gives 150.
        return name + " " + std::to_string(static_cast<int>(value * 100.0f + 0.5f)) + unit;
    case EffectParamId::Pitch:
    case EffectParamId::EQBass:
    case EffectParamId::EQMid:
    case EffectParamId::EQTreble:
        return name + " " + Signed(value, 0) + unit;
    case EffectParamId::SpatialMode:
        // The two 3D switches are spoken as whole sentences, each its own translation key, with
        // 0.5 as the dividing line.
        return TranslateUtf8(value >= 0.5f ? "3D Mode: 5.1 Surround" : "3D Mode: Binaural");
    case EffectParamId::SpatialRearCenter:
        return TranslateUtf8(value >= 0.5f ? "3D Rear Speaker: On" : "3D Rear Speaker: Off");
    default:
        return name + " " + Fixed(value, Decimals(row.id)) + unit;
    }
}

// The row to change: the selection, moved to the first available parameter when it is not one;
// null when none is available (nothing is said) or when Tempo or Rate is asked of a live stream
// (which is refused aloud).
const EffectParamInfo* ParamToChange()
{
    const std::vector<int> available = ListAvailableEffectParams();
    if (available.empty())
        return nullptr;
    if (std::find(available.begin(), available.end(), SelectedEffectParam) == available.end())
        SelectedEffectParam = available.front();
    if ((SelectedEffectParam == EffectParamId::Tempo || SelectedEffectParam == EffectParamId::Rate) && IsLiveStream) {
        SpeakWide(Translate("Not available for live streams"), true);
        return nullptr;
    }
    return FindEffectParamInfo(SelectedEffectParam);
}

float UpperBound(const EffectParamInfo& row)
{
    // Volume's top comes from AllowAmplify, not from the table: 4 when amplification is allowed,
    // otherwise 1.
    return row.id == EffectParamId::Volume ? (AllowAmplify ? 4.0f : 1.0f) : row.max;
}

float Wrapped(float value, float low, float high, float period)
{
    // The period is added or taken off until the value is back in range; for a row from 0 to 360,
    // 375 becomes 15.
    while (value > high)
        value -= period;
    while (value < low)
        value += period;
    return value;
}

float SteppedValue(const EffectParamInfo& row, int direction)
{
    const float current = GetEffectParamValue(row.id);
    const float step = row.id == EffectParamId::Volume ? VolumeStep : row.step;
    // In semitone mode the rate is multiplied or divided rather than stepped, so each press
    // changes it by the same ratio; from 1.0, one step up gives about 1.0595, clamped to the row's
    // range.
    if (row.id == EffectParamId::Rate && RateStepMode == 1) {
        const float next = direction > 0 ? current * SemitoneSpeed : current / SemitoneSpeed;
        return std::clamp(next, row.min, row.max);
    }
    const float next = current + direction * step;
    // Rotation wraps over its full span, so min and max count as one point, and stepping past the
    // top comes back in near the bottom.
    if (row.id == EffectParamId::SpatialRotation)
        return Wrapped(next, row.min, row.max, row.max - row.min);
    // These switches wrap with one step added to the span, so on a row from 0 to 1 in steps of 1
    // the period is 2: 1 stepped up becomes 0, and 0 stepped down becomes 1.
    if (row.id == EffectParamId::SpatialMode || row.id == EffectParamId::SpatialRearCenter)
        return Wrapped(next, row.min, row.max, row.max - row.min + row.step);
    return std::clamp(next, row.min, UpperBound(row));
}

void SetSelectedTo(float (*choose)(const EffectParamInfo&))
{
    if (const EffectParamInfo* row = ParamToChange()) {
        SetEffectParam(row->id, choose(*row));
        AnnounceEffectParam();
    }
}

void SpeakSwitch(const char* name, bool on)
{
    // The translated template carries a %s for the name; only its first %s is replaced, and a
    // translation without one is spoken without the name.
    std::string text = TranslateUtf8(on ? "%s enabled" : "%s disabled");
    if (const std::size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, TranslateUtf8(name));
    SpeakUtf8(text.c_str(), true);
}

} // namespace

std::vector<int> ListAvailableEffectParams()
{
    std::vector<int> ids;
    for (const EffectParamInfo& row : EffectParamTable) {
        if (IsAvailable(row))
            ids.push_back(row.id);
    }
    return ids;
}

void SelectEffectParam(int offset)
{
    const std::vector<int> available = ListAvailableEffectParams();
    if (available.empty()) {
        SpeakWide(Translate("No parameters available"), true);
        return;
    }
    const auto found = std::find(available.begin(), available.end(), SelectedEffectParam);
    std::ptrdiff_t position = 0;
    // A selection no longer in the list restarts at the first open parameter, and the offset is
    // then ignored.
    if (found != available.end())
        position = std::clamp<std::ptrdiff_t>(found - available.begin() + offset, 0, std::ssize(available) - 1);
    SelectedEffectParam = available[static_cast<std::size_t>(position)];
    AnnounceEffectParam();
}

void StepEffectParam(int direction)
{
    if (const EffectParamInfo* row = ParamToChange()) {
        SetEffectParam(row->id, SteppedValue(*row, direction));
        AnnounceEffectParam();
    }
}

void ResetEffectParamToDefault()
{
    SetSelectedTo([](const EffectParamInfo& row) { return row.defaultValue; });
}

void SetEffectParamToMin()
{
    SetSelectedTo([](const EffectParamInfo& row) { return row.min; });
}

void SetEffectParamToMax()
{
    SetSelectedTo([](const EffectParamInfo& row) { return UpperBound(row); });
}

void AnnounceEffectParam()
{
    if (!SpeakEffectChanges)
        return;
    const EffectParamInfo* row = FindEffectParamInfo(SelectedEffectParam);
    if (row == nullptr)
        return;
    const std::string text = Announcement(*row, GetEffectParamValue(row->id)).substr(0, AnnouncementLength);
    SpeakUtf8(text.c_str(), true);
}

void ToggleStreamControl(int control)
{
    if (control < 0 || control >= static_cast<int>(StreamControlEnabled.size()))
        return;
    StreamControlEnabled[control] = !StreamControlEnabled[control];
    SpeakSwitch(StreamControlNames[control], StreamControlEnabled[control]);
}

void ToggleEffectGroup(int group)
{
    if (group < 0 || group >= EffectGroupCount)
        return;
    if (group == 0) {
        // Group 0 has no on/off switch of its own: each press moves through Off, Freeverb, DX8 and
        // I3DL2 and back to Off. SetReverbAlgorithm has already set CurrentReverbAlgorithm by the
        // time the announcement indexes with it.
        SetReverbAlgorithm((CurrentReverbAlgorithm + 1) % static_cast<int>(ReverbAnnouncements.size()));
        SpeakUtf8(TranslateUtf8(ReverbAnnouncements[CurrentReverbAlgorithm]).c_str(), true);
        return;
    }
    const bool on = !IsEffectGroupEnabled(group);
    SetEffectGroupEnabled(group, on);
    SpeakSwitch(EffectGroupNames[group], on);
}
