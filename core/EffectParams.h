#pragma once
// The table of every value the user steps from the keyboard (volume, pitch, tempo, rate and the
// parameters of the eight effect groups) and their current values. The table is constant; the
// values are written on the user-interface thread and read by the audio thread without a lock
// (each is one atomic float, so a reader never sees a torn value).
#include <array>
#include <atomic>

// The ids of the table's rows. The names of 4 to 37 are also the settings file's [DSPParams] keys.
namespace EffectParamId {
enum Value : int {
    Volume, Pitch, Tempo, Rate,
    ReverbMix, ReverbRoom, ReverbDamp,
    DX8ReverbTime, DX8ReverbHFRatio, DX8ReverbMix,
    I3DL2Room, I3DL2DecayTime, I3DL2Diffusion, I3DL2Density,
    EchoDelay, EchoFeedback, EchoMix,
    EQPreamp, EQBass, EQMid, EQTreble,
    CompThreshold, CompRatio, CompAttack, CompRelease, CompGain,
    StereoWidth, CenterCancel,
    ConvolutionMix, ConvolutionGain,
    SpatialBlend, SpatialWidth, SpatialRotation, SpatialMode, SpatialRearCenter,
    SpatialX, SpatialY, SpatialZ,
};
} // namespace EffectParamId

constexpr int EffectParamCount = 38;

struct EffectParamInfo {
    int id;
    const char* name; // spoken as it stands, never translated
    const char* unit; // appended directly behind the spoken number
    float min;
    float max;
    float step;
    float defaultValue;
    int group; // -1 for the four stream controls, else the EffectGroup whose switch governs it
};

// Row i has id i; look rows up with FindEffectParamInfo all the same.
extern const std::array<EffectParamInfo, EffectParamCount> EffectParamTable;

// The current values of ids 4 to 37. Entries 0 to 3 are written too, but the stream controls'
// values live in PlaybackVolume, PlaybackPitch, PlaybackTempo and PlaybackRate: read any id
// through GetEffectParamValue.
extern std::array<std::atomic<float>, EffectParamCount> EffectParamValues;

// Every entry of EffectParamValues back to its default; nothing else changes.
void ResetEffectParamValues();

// The row with this id, or null.
const EffectParamInfo* FindEffectParamInfo(int id);

// Ids 0 to 3 from the four playback floats, 4 to 37 from EffectParamValues, any other id 0.
float GetEffectParamValue(int id);

// Clamps the value to the row's range (Volume: to 4 with AllowAmplify, else to 1; a value that is
// not finite becomes the row's default), stores it and gives it back; an id without a row is
// ignored (0). Nothing is applied to what plays: SetEffectParam of the effects does that, and the
// settings loader, which runs before anything plays, stores through this alone.
float StoreEffectParam(int id, float value);
