/*
 * Builds and refreshes the parameter records the audio library's effects take, from the current
 * effect values. Each New function fills the fields the values never set with fixed starting
 * values, then calls the matching Fill function, so creating and refreshing an effect set the
 * changing fields the same way. Per-cent values become fractions of 1, the echo delay goes from
 * milliseconds to seconds, and the preamp goes from decibels to a linear gain.
 */
#include "effects/ChainRecords.h"

#include <algorithm>
#include <cmath>

#include "core/AppSettings.h"
#include "core/EffectParams.h"

namespace {

constexpr float EqBandwidthOctaves = 2.5f;
constexpr float LowestEqCentre = 10.0f;
constexpr float HighestEqCentreShare = 0.45f;

float Value(int id)
{
    return GetEffectParamValue(id);
}

} // namespace

void FillFreeverbRecord(BASS_BFX_FREEVERB& record)
{
    const float mix = Value(EffectParamId::ReverbMix) / 100.0f;
    record.fDryMix = 1.0f - mix;
    // Wet is tripled: mix 50 gives dry 0.5 and wet 1.5.
    record.fWetMix = mix * 3.0f;
    record.fRoomSize = Value(EffectParamId::ReverbRoom) / 100.0f;
    record.fDamp = Value(EffectParamId::ReverbDamp) / 100.0f;
}

void FillDx8ReverbRecord(BASS_DX8_REVERB& record)
{
    record.fReverbMix = Value(EffectParamId::DX8ReverbMix);
    record.fReverbTime = Value(EffectParamId::DX8ReverbTime);
    record.fHighFreqRTRatio = Value(EffectParamId::DX8ReverbHFRatio);
}

void FillI3dl2ReverbRecord(BASS_DX8_I3DL2REVERB& record)
{
    // The room value is truncated toward zero to fit the integer field.
    record.lRoom = static_cast<int>(Value(EffectParamId::I3DL2Room));
    record.flDecayTime = Value(EffectParamId::I3DL2DecayTime);
    record.flDiffusion = Value(EffectParamId::I3DL2Diffusion);
    record.flDensity = Value(EffectParamId::I3DL2Density);
}

void FillEchoRecord(BASS_BFX_ECHO4& record)
{
    const float mix = Value(EffectParamId::EchoMix) / 100.0f;
    record.fDryMix = 1.0f - mix;
    record.fWetMix = mix;
    record.fFeedback = Value(EffectParamId::EchoFeedback) / 100.0f;
    record.fDelay = Value(EffectParamId::EchoDelay) / 1000.0f;
}

void FillCompressorRecord(BASS_BFX_COMPRESSOR2& record)
{
    record.fGain = Value(EffectParamId::CompGain);
    record.fThreshold = Value(EffectParamId::CompThreshold);
    record.fRatio = Value(EffectParamId::CompRatio);
    record.fAttack = Value(EffectParamId::CompAttack);
    record.fRelease = Value(EffectParamId::CompRelease);
}

BASS_BFX_FREEVERB NewFreeverbRecord()
{
    BASS_BFX_FREEVERB record{0, 0, 0, 0, 1.0f, 0, BASS_BFX_CHANALL};
    FillFreeverbRecord(record);
    return record;
}

BASS_DX8_REVERB NewDx8ReverbRecord()
{
    BASS_DX8_REVERB record{0, 0, 0, 0};
    FillDx8ReverbRecord(record);
    return record;
}

BASS_DX8_I3DL2REVERB NewI3dl2ReverbRecord()
{
    BASS_DX8_I3DL2REVERB record{0, 0, 0.0f, 0, 0.83f, -2602, 0.007f, 200, 0.011f, 0, 0, 5000.0f};
    FillI3dl2ReverbRecord(record);
    return record;
}

BASS_BFX_ECHO4 NewEchoRecord()
{
    BASS_BFX_ECHO4 record{0, 0, 0, 0, 1, BASS_BFX_CHANALL};
    FillEchoRecord(record);
    return record;
}

BASS_BFX_VOLUME NewEqPreampRecord()
{
    // Decibels to a linear factor: -6 dB gives 10^(-0.3), about 0.5.
    return {BASS_BFX_CHANALL, std::pow(10.0f, Value(EffectParamId::EQPreamp) / 20.0f)};
}

float EqBandCentre(int bandParam)
{
    // Any parameter other than bass or mid gets the treble centre.
    switch (bandParam) {
    case EffectParamId::EQBass: return EQBassFreq;
    case EffectParamId::EQMid: return EQMidFreq;
    default: return EQTrebleFreq;
    }
}

BASS_BFX_PEAKEQ NewEqBandRecord(int bandParam, float streamRate)
{
    // Centres are kept between 10 Hz and 0.45 of the stream rate. At 44100 the cap is 19845 Hz.
    // The max keeps the upper bound from falling below 10 at very low rates, so the clamp's bounds
    // stay ordered.
    const float highest = std::max(LowestEqCentre, HighestEqCentreShare * streamRate);
    const float centre = std::clamp(EqBandCentre(bandParam), LowestEqCentre, highest);
    // Every band record has band 0, a fixed 2.5-octave width and the band's own value as its gain.
    return {0, EqBandwidthOctaves, 0.0f, centre, Value(bandParam), BASS_BFX_CHANALL};
}

BASS_BFX_COMPRESSOR2 NewCompressorRecord()
{
    BASS_BFX_COMPRESSOR2 record{0, 0, 0, 0, 0, BASS_BFX_CHANALL};
    FillCompressorRecord(record);
    return record;
}
