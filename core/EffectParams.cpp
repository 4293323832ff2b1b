/*
 * Holds the constant table of steppable values and their live atomic values. The values start at
 * each row's default during static initialization. StoreEffectParam clamps and writes a value. For
 * ids 0 to 3 it also mirrors the value into the four playback floats, which GetEffectParamValue
 * reads first.
 */
#include "core/EffectParams.h"

#include "core/AppSettings.h"

#include <algorithm>
#include <cmath>
#include <utility>

// Each row is id, spoken name, unit, min, max, step, default, group. Rows stay in id order because
// EffectParamValues is indexed by id while TableDefaults fills it by position.
const std::array<EffectParamInfo, EffectParamCount> EffectParamTable { {
    { EffectParamId::Volume, "Volume", "%", 0, 4, 0.02f, 1, -1 },
    { EffectParamId::Pitch, "Pitch", " semitones", -12, 12, 1, 0, -1 },
    { EffectParamId::Tempo, "Tempo", "%", -75, 200, 5, 0, -1 },
    { EffectParamId::Rate, "Rate", "x", 0.25f, 4, 0.01f, 1, -1 },
    { EffectParamId::ReverbMix, "Reverb Mix", "%", 0, 100, 5, 30, 0 },
    { EffectParamId::ReverbRoom, "Reverb Room", "%", 0, 100, 5, 50, 0 },
    { EffectParamId::ReverbDamp, "Reverb Damp", "%", 0, 100, 5, 50, 0 },
    { EffectParamId::DX8ReverbTime, "DX8 Reverb Time", "ms", 1, 3000, 100, 1000, 0 },
    { EffectParamId::DX8ReverbHFRatio, "DX8 HF Ratio", "", 0.001f, 0.999f, 0.1f, 0.5f, 0 },
    { EffectParamId::DX8ReverbMix, "DX8 Reverb Mix", "dB", -96, 0, 3, -10, 0 },
    { EffectParamId::I3DL2Room, "I3DL2 Room", "mB", -10000, 0, 500, -1000, 0 },
    { EffectParamId::I3DL2DecayTime, "I3DL2 Decay", "s", 0.1f, 20, 0.5f, 1.49f, 0 },
    { EffectParamId::I3DL2Diffusion, "I3DL2 Diffusion", "%", 0, 100, 5, 100, 0 },
    { EffectParamId::I3DL2Density, "I3DL2 Density", "%", 0, 100, 5, 100, 0 },
    { EffectParamId::EchoDelay, "Echo Delay", "ms", 10, 2000, 50, 300, 1 },
    { EffectParamId::EchoFeedback, "Echo Feedback", "%", 0, 90, 5, 40, 1 },
    { EffectParamId::EchoMix, "Echo Mix", "%", 0, 100, 5, 30, 1 },
    { EffectParamId::EQPreamp, "EQ Preamp", "dB", -15, 0, 1, 0, 2 },
    { EffectParamId::EQBass, "EQ Bass", "dB", -15, 15, 1, 0, 2 },
    { EffectParamId::EQMid, "EQ Mid", "dB", -15, 15, 1, 0, 2 },
    { EffectParamId::EQTreble, "EQ Treble", "dB", -15, 15, 1, 0, 2 },
    { EffectParamId::CompThreshold, "Comp Threshold", "dB", -60, 0, 3, -20, 3 },
    { EffectParamId::CompRatio, "Comp Ratio", ":1", 1, 20, 1, 4, 3 },
    { EffectParamId::CompAttack, "Comp Attack", "ms", 0.01f, 500, 10, 20, 3 },
    { EffectParamId::CompRelease, "Comp Release", "ms", 10, 2000, 50, 200, 3 },
    { EffectParamId::CompGain, "Comp Gain", "dB", -20, 20, 1, 0, 3 },
    { EffectParamId::StereoWidth, "Stereo Width", "%", 0, 200, 10, 100, 4 },
    { EffectParamId::CenterCancel, "Center Cancel", "%", -100, 100, 10, 0, 5 },
    { EffectParamId::ConvolutionMix, "Conv Mix", "%", 0, 100, 5, 50, 6 },
    { EffectParamId::ConvolutionGain, "Conv Gain", "dB", -20, 20, 1, 0, 6 },
    { EffectParamId::SpatialBlend, "3D Blend", "%", 0, 100, 5, 100, 7 },
    { EffectParamId::SpatialWidth, "3D Width", " deg", 15, 90, 5, 45, 7 },
    { EffectParamId::SpatialRotation, "3D Rotation", " deg", -180, 180, 5, 0, 7 },
    { EffectParamId::SpatialMode, "3D Mode", "", 0, 1, 1, 0, 7 },
    { EffectParamId::SpatialRearCenter, "3D Rear Speaker", "", 0, 1, 1, 1, 7 },
    { EffectParamId::SpatialX, "3D Listener X", "", -50, 50, 1, 0, 7 },
    { EffectParamId::SpatialY, "3D Listener Y", "", -50, 50, 1, 0, 7 },
    { EffectParamId::SpatialZ, "3D Listener Z", "", -50, 50, 1, 0, 7 },
} };

namespace {

// An array of atomics cannot be copied or assigned as a whole, so it is built in place by a pack
// expansion, entry i from row i's default.
template <size_t... Index>
std::array<std::atomic<float>, EffectParamCount> TableDefaults(std::index_sequence<Index...>)
{
    return { { EffectParamTable[Index].defaultValue... } };
}

// Maps ids 0 to 3 to the playback float that actually drives the stream; any other id gives null.
std::atomic<float>* StreamControlValue(int id)
{
    switch (id) {
    case EffectParamId::Volume:
        return &PlaybackVolume;
    case EffectParamId::Pitch:
        return &PlaybackPitch;
    case EffectParamId::Tempo:
        return &PlaybackTempo;
    case EffectParamId::Rate:
        return &PlaybackRate;
    default:
        return nullptr;
    }
}

} // namespace

std::array<std::atomic<float>, EffectParamCount> EffectParamValues
    = TableDefaults(std::make_index_sequence<EffectParamCount> {});

void ResetEffectParamValues()
{
    // Writes by row id, so entries 0 to 3 of the array reset, but the playback floats themselves
    // keep their current values.
    for (const EffectParamInfo& row : EffectParamTable)
        EffectParamValues[row.id] = row.defaultValue;
}

const EffectParamInfo* FindEffectParamInfo(int id)
{
    // A linear search over 38 rows, so it stays correct even if rows were ever out of id order.
    for (const EffectParamInfo& row : EffectParamTable) {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

float GetEffectParamValue(int id)
{
    if (const std::atomic<float>* control = StreamControlValue(id))
        return *control;
    // An id without a row gives 0 instead of indexing past the array.
    if (FindEffectParamInfo(id) == nullptr)
        return 0.0f;
    return EffectParamValues[id];
}

float StoreEffectParam(int id, float value)
{
    const EffectParamInfo* row = FindEffectParamInfo(id);
    if (row == nullptr)
        return 0.0f;
    // A value that is not finite would pass every clamp and silence or blow up the output.
    if (!std::isfinite(value))
        value = row->defaultValue;
    // For Volume the table's max of 4 applies only with AllowAmplify; otherwise the cap is 1, so
    // 2.5 is stored as 1.
    const float upper = id == EffectParamId::Volume ? (AllowAmplify ? 4.0f : 1.0f) : row->max;
    // The minimum is checked first, then the upper cap: Tempo 250 becomes 200 and Tempo -80
    // becomes -75.
    value = value < row->min ? row->min : std::min(upper, value);
    EffectParamValues[id] = value;
    // Ids 0 to 3 are also written to their playback float, which GetEffectParamValue reads back.
    if (std::atomic<float>* control = StreamControlValue(id))
        *control = value;
    return value;
}
