#include "effects/EffectsChain.h"

#include <array>
#include <chrono>

#include "core/AppSettings.h"
#include "core/EffectGroups.h"
#include "core/EffectParams.h"
#include "core/Translation.h"
#include "core/WindowPort.h"
#include "effects/Audio3DEngine.h"
#include "effects/ChainCallbacks.h"
#include "effects/ChainRecords.h"
#include "effects/ConvolutionReverb.h"
#include "effects/SpatialAudioDsp.h"
#include "platform/audio/AudioLibrary.h"
#include "playback/MediaOpen.h"

std::atomic<bool> Muted{false};

namespace {

enum ReverbAlgorithm : int { ReverbOff, ReverbFreeverb, ReverbDx8, ReverbI3dl2 };
enum Group : int {
    ReverbGroup, EchoGroup, EqGroup, CompressorGroup, StereoWidthGroup, CenterCancelGroup, ConvolutionGroup,
    SpatialAudioGroup
};

constexpr int FirstCallbackMember = StereoWidthMember;
constexpr int SoftwareVolumePriority = -2000000000;
// How long a stream about to play waits for the convolution engine of its rate: a few seconds of
// response take milliseconds in an optimised build, a tenth of a second in the sanitizer build on
// a loaded machine, so only a long response at a new rate on a slow machine starts dry.
constexpr std::chrono::milliseconds ConvolutionReadyWait{500};
constexpr std::array<int, 3> EqBandParams{EffectParamId::EQBass, EffectParamId::EQMid, EffectParamId::EQTreble};

// The handles on PlaybackStream, 0 for an absent member. User-interface thread.
std::array<std::uint32_t, ChainMemberCount> ChannelEffectHandles{};

template <typename Record>
void AddEffect(ChainMember member, std::uint32_t type, const Record& record)
{
    std::uint32_t& handle = ChannelEffectHandles[member];
    if (handle != 0)
        return;
    handle = BASS_ChannelSetFX(PlaybackStream, type, 0);
    if (handle != 0)
        BASS_FXSetParameters(handle, &record);
}

void AddCallback(ChainMember member, DSPPROC* callback, int priority)
{
    std::uint32_t& handle = ChannelEffectHandles[member];
    if (handle == 0)
        handle = BASS_ChannelSetDSP(PlaybackStream, callback, nullptr, priority);
}

void RemoveMember(int member)
{
    std::uint32_t& handle = ChannelEffectHandles[member];
    if (handle == 0)
        return;
    if (PlaybackStream != 0) {
        if (member < FirstCallbackMember)
            BASS_ChannelRemoveFX(PlaybackStream, handle);
        else
            BASS_ChannelRemoveDSP(PlaybackStream, handle);
    }
    handle = 0;
}

void AddReverb()
{
    switch (CurrentReverbAlgorithm) {
    case ReverbFreeverb: AddEffect(ReverbMember, BASS_FX_BFX_FREEVERB, NewFreeverbRecord()); break;
    case ReverbDx8: AddEffect(ReverbMember, BASS_FX_DX8_REVERB, NewDx8ReverbRecord()); break;
    case ReverbI3dl2: AddEffect(ReverbMember, BASS_FX_DX8_I3DL2REVERB, NewI3dl2ReverbRecord()); break;
    default: break;
    }
}

void AddEqualizer()
{
    AddEffect(EqPreampMember, BASS_FX_BFX_VOLUME, NewEqPreampRecord());
    BASS_CHANNELINFO info{};
    const float rate = BASS_ChannelGetInfo(PlaybackStream, &info) ? static_cast<float>(info.freq) : 44100.0f;
    for (std::size_t band = 0; band < EqBandParams.size(); ++band) {
        const auto member = static_cast<ChainMember>(EqBassMember + band);
        AddEffect(member, BASS_FX_BFX_PEAKEQ, NewEqBandRecord(EqBandParams[band], rate));
    }
}

// The engine is re-prepared for each stream it joins, so it runs at that stream's rate. The chain
// is built before the stream plays, and a response of a few seconds is built in milliseconds, so
// the stream waits for its engine rather than start dry; only a long one that is not ready within
// the wait starts dry, and fades in once it is.
void AddConvolution()
{
    if (ChannelEffectHandles[ConvolutionMember] != 0)
        return;
    ConvolutionReverb* reverb = ConvolutionReverb::Instance();
    BASS_CHANNELINFO info{};
    if (reverb->HasResponse() && BASS_ChannelGetInfo(PlaybackStream, &info)) {
        reverb->Prepare(static_cast<int>(info.freq));
        reverb->WaitUntilReady(ConvolutionReadyWait);
    }
    AddCallback(ConvolutionMember, ConvolutionDsp, 0);
}

// 3D audio that cannot start says why (when it can tell) and switches itself off.
void AddSpatialAudio()
{
    if (ChannelEffectHandles[SpatialAudioMember] != 0)
        return;
    BASS_CHANNELINFO info{};
    if (!BASS_ChannelGetInfo(PlaybackStream, &info))
        return;
    Audio3DEngine* engine = Audio3DEngine::Instance();
    if (engine->Init(static_cast<int>(info.freq))) {
        AddCallback(SpatialAudioMember, SpatialAudioDsp, 0);
        return;
    }
    const std::wstring error = engine->ErrorText();
    if (!error.empty())
        ShowWindowMessageBox(error, Translate("3D Audio Error"), MessageBoxIcon::Error, MessageBoxButtons::Ok);
    StoreEffectGroupSwitch(SpatialAudioGroup, false);
}

void ApplyVolume()
{
    if (LegacyVolume) {
        BASS_ChannelSetAttribute(PlaybackStream, BASS_ATTRIB_VOL, SquaredVolume());
        return;
    }
    AddCallback(SoftwareVolumeMember, SoftwareVolumeDsp, SoftwareVolumePriority);
}

// Reads the effect's record back, lets fill overwrite what the parameters govern, writes it.
template <typename Record>
void Rewrite(ChainMember member, void (*fill)(Record&))
{
    const std::uint32_t handle = ChannelEffectHandles[member];
    if (handle == 0)
        return;
    Record record{};
    BASS_FXGetParameters(handle, &record);
    fill(record);
    BASS_FXSetParameters(handle, &record);
}

void RewriteEqBand(ChainMember member, int id)
{
    const std::uint32_t handle = ChannelEffectHandles[member];
    if (handle == 0)
        return;
    BASS_BFX_PEAKEQ record{};
    BASS_FXGetParameters(handle, &record);
    record.fGain = GetEffectParamValue(id);
    BASS_FXSetParameters(handle, &record);
}

void RewriteReverb(int algorithm)
{
    if (CurrentReverbAlgorithm != algorithm)
        return;
    switch (algorithm) {
    case ReverbFreeverb: Rewrite(ReverbMember, FillFreeverbRecord); break;
    case ReverbDx8: Rewrite(ReverbMember, FillDx8ReverbRecord); break;
    default: Rewrite(ReverbMember, FillI3dl2ReverbRecord); break;
    }
}

} // namespace

void ApplyChannelEffects()
{
    if (PlaybackStream == 0)
        return;
    if (CurrentReverbAlgorithm > ReverbOff)
        AddReverb();
    if (IsEffectGroupEnabled(EchoGroup))
        AddEffect(EchoMember, BASS_FX_BFX_ECHO4, NewEchoRecord());
    if (IsEffectGroupEnabled(EqGroup))
        AddEqualizer();
    if (IsEffectGroupEnabled(CompressorGroup))
        AddEffect(CompressorMember, BASS_FX_BFX_COMPRESSOR2, NewCompressorRecord());
    if (IsEffectGroupEnabled(StereoWidthGroup))
        AddCallback(StereoWidthMember, StereoWidthDsp, 0);
    if (IsEffectGroupEnabled(CenterCancelGroup))
        AddCallback(CenterCancelMember, CenterCancelDsp, 0);
    if (IsEffectGroupEnabled(ConvolutionGroup))
        AddConvolution();
    if (IsEffectGroupEnabled(SpatialAudioGroup))
        AddSpatialAudio();
    ApplyVolume();
}

void RemoveChannelEffects()
{
    for (int member = 0; member < ChainMemberCount; ++member)
        RemoveMember(member);
}

void RemoveEffectGroupMembers(int group)
{
    switch (group) {
    case ReverbGroup: RemoveMember(ReverbMember); break;
    case EchoGroup: RemoveMember(EchoMember); break;
    case EqGroup:
        for (int member = EqPreampMember; member <= EqTrebleMember; ++member)
            RemoveMember(member);
        break;
    case CompressorGroup: RemoveMember(CompressorMember); break;
    case StereoWidthGroup: RemoveMember(StereoWidthMember); break;
    case CenterCancelGroup: RemoveMember(CenterCancelMember); break;
    case ConvolutionGroup: RemoveMember(ConvolutionMember); break;
    case SpatialAudioGroup: RemoveMember(SpatialAudioMember); break;
    default: break;
    }
}

std::uint32_t ChannelEffectHandle(ChainMember member)
{
    return member >= 0 && member < ChainMemberCount ? ChannelEffectHandles[member] : 0;
}

void RefreshChainEffect(int id)
{
    using namespace EffectParamId;
    if (id >= ReverbMix && id <= ReverbDamp)
        RewriteReverb(ReverbFreeverb);
    else if (id >= DX8ReverbTime && id <= DX8ReverbMix)
        RewriteReverb(ReverbDx8);
    else if (id >= I3DL2Room && id <= I3DL2Density)
        RewriteReverb(ReverbI3dl2);
    else if (id >= EchoDelay && id <= EchoMix)
        Rewrite(EchoMember, FillEchoRecord);
    else if (id == EQPreamp && ChannelEffectHandles[EqPreampMember] != 0) {
        const BASS_BFX_VOLUME record = NewEqPreampRecord();
        BASS_FXSetParameters(ChannelEffectHandles[EqPreampMember], &record);
    } else if (id >= EQBass && id <= EQTreble)
        RewriteEqBand(static_cast<ChainMember>(EqBassMember + (id - EQBass)), id);
    else if (id >= CompThreshold && id <= CompGain)
        Rewrite(CompressorMember, FillCompressorRecord);
}
