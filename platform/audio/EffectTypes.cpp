/*
 * Registers seven factories under their effect-type numbers: the two DirectX-kind reverbs and the
 * volume, peaking EQ, compressor, echo and Freeverb effects. The registration runs once per
 * process, however many threads call.
 */
#include "platform/audio/EffectTypes.h"

#include <mutex>

#include "platform/audio/AudioLibrary.h"

namespace audio {

void RegisterBuiltInEffectTypes()
{
    static std::once_flag registered;
    // Concurrent first callers wait in call_once until all seven are registered.
    std::call_once(registered, [] {
        RegisterChannelEffectType(BASS_FX_DX8_I3DL2REVERB, MakeI3dl2ReverbEffect);
        RegisterChannelEffectType(BASS_FX_DX8_REVERB, MakeDx8ReverbEffect);
        RegisterChannelEffectType(BASS_FX_BFX_VOLUME, MakeVolumeEffect);
        RegisterChannelEffectType(BASS_FX_BFX_PEAKEQ, MakePeakEqEffect);
        RegisterChannelEffectType(BASS_FX_BFX_COMPRESSOR2, MakeCompressorEffect);
        RegisterChannelEffectType(BASS_FX_BFX_ECHO4, MakeEchoEffect);
        RegisterChannelEffectType(BASS_FX_BFX_FREEVERB, MakeFreeverbEffect);
    });
}

} // namespace audio
