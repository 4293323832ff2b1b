/*
 * Applies a stored effect value or switch to what is playing. SetEffectParam stores through
 * StoreEffectParam and sends the stored value, chosen by id, to the stream attribute, the tempo
 * processor or the chain effect. The switch functions change the chain only when a stream plays
 * and the switch really changes.
 */
#include "effects/EffectControl.h"

#include "core/AppSettings.h"
#include "core/EffectGroups.h"
#include "core/EffectParams.h"
#include "effects/Audio3DEngine.h"
#include "core/WindowPort.h"
#include "effects/ChainCallbacks.h"
#include "effects/ConvolutionReverb.h"
#include "effects/EffectsChain.h"
#include "platform/audio/AudioLibrary.h"
#include "playback/MediaOpen.h"
#include "playback/TempoProcessor.h"

namespace {

constexpr int ReverbAlgorithmCount = 4;

TempoProcessor* ActiveProcessor()
{
    TempoProcessor* processor = CurrentTempoProcessor();
    // A processor that exists but is not active counts as none, so pitch and tempo changes are
    // then only stored.
    return processor != nullptr && processor->IsActive() ? processor : nullptr;
}

void ApplyStreamControl(int id, float value)
{
    switch (id) {
    case EffectParamId::Volume:
        if (LegacyVolume)
            BASS_ChannelSetAttribute(PlaybackStream, BASS_ATTRIB_VOL, SquaredVolume());
        break;
    case EffectParamId::Pitch:
        if (TempoProcessor* processor = ActiveProcessor())
            processor->SetPitch(value);
        break;
    case EffectParamId::Tempo:
        if (TempoProcessor* processor = ActiveProcessor(); processor != nullptr && !IsLiveStream)
            processor->SetTempo(value);
        break;
    case EffectParamId::Rate:
        if (!IsLiveStream)
            BASS_ChannelSetAttribute(PlaybackStream, BASS_ATTRIB_FREQ, value * SourceSampleRate);
        break;
    default:
        break;
    }
}

} // namespace

void SetEffectParam(int id, float value)
{
    if (FindEffectParamInfo(id) == nullptr)
        return;
    value = StoreEffectParam(id, value);
    // The 3D mode rebuilds the engine's effects whether or not anything plays.
    if (id == EffectParamId::SpatialMode)
        Audio3DEngine::Instance()->SetMode(value >= 0.5f ? 1 : 0);
    if (PlaybackStream == 0)
        return;
    // Ids up to Rate are the four stream controls; every later id belongs to a chain effect.
    if (id <= EffectParamId::Rate)
        ApplyStreamControl(id, value);
    else
        RefreshChainEffect(id);
}

void SetEffectGroupEnabled(int group, bool on)
{
    if (group < 0 || group >= EffectGroupCount)
        return;
    const bool was = StoreEffectGroupSwitch(group, on);
    // StoreEffectGroupSwitch returns the previous state, so setting a switch to the state it
    // already has leaves the chain alone.
    if (PlaybackStream == 0 || was == on)
        return;
    if (on)
        ApplyChannelEffects();
    else
        RemoveEffectGroupMembers(group);
}

void SetReverbAlgorithm(int algorithm)
{
    if (algorithm < 0 || algorithm >= ReverbAlgorithmCount)
        return;
    // The old algorithm's reverb comes off before CurrentReverbAlgorithm changes; with algorithm 0
    // nothing is put back.
    RemoveEffectGroupMembers(0);
    CurrentReverbAlgorithm = algorithm;
    if (algorithm > 0)
        ApplyChannelEffects();
}

void LoadSavedImpulseResponse()
{
    if (ConvolutionIRPath.empty())
        return;
    ConvolutionReverb* reverb = ConvolutionReverb::Instance();
    if (!reverb->LoadImpulseResponse(ConvolutionIRPath))
        ShowProgramMessageBox(reverb->LastLoadError(), MessageBoxIcon::Warning);
}
