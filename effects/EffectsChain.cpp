#include "effects/EffectsChain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "core/AppSettings.h"
#include "platform/audio/AudioLibrary.h"
#include "playback/MediaOpen.h"

std::atomic<bool> Muted{false};

namespace {

// The handles of the chain on PlaybackStream, 0 for an absent member: seven effects of the audio
// library first, then five callbacks of the program's own. User-interface thread.
enum ChainMember : int {
    ReverbMember, EchoMember, EqPreampMember, EqBassMember, EqMidMember, EqTrebleMember,
    CompressorMember, StereoWidthMember, CenterCancelMember, ConvolutionMember, SpatialAudioMember,
    SoftwareVolumeMember, ChainMemberCount
};
constexpr int FirstCallbackMember = StereoWidthMember;
constexpr int SoftwareVolumePriority = -2000000000;

std::array<std::uint32_t, ChainMemberCount> ChannelEffectHandles{};

float SquaredVolume()
{
    const float volume = PlaybackVolume;
    return Muted ? 0.0f : volume * volume;
}

void ScaleFloats(float* samples, std::size_t count, float gain)
{
    for (std::size_t i = 0; i < count; ++i)
        samples[i] *= gain;
}

void ScaleInt16(std::int16_t* samples, std::size_t count, float gain)
{
    for (std::size_t i = 0; i < count; ++i) {
        const float scaled = std::trunc(samples[i] * gain);
        samples[i] = static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
    }
}

// Runs last in the chain, so that every other member hears the signal at full level.
void SoftwareVolumeDsp(std::uint32_t, std::uint32_t channel, void* buffer, std::uint32_t length, void*)
{
    if (LegacyVolume)
        return;
    const float volume = PlaybackVolume;
    if (!Muted && volume == 1.0f)
        return;
    const float gain = SquaredVolume();
    BASS_CHANNELINFO info{};
    if (!BASS_ChannelGetInfo(channel, &info))
        return;
    if (info.flags & BASS_SAMPLE_FLOAT)
        ScaleFloats(static_cast<float*>(buffer), length / sizeof(float), gain);
    else
        ScaleInt16(static_cast<std::int16_t*>(buffer), length / sizeof(std::int16_t), gain);
}

void ApplyVolume()
{
    if (LegacyVolume) {
        BASS_ChannelSetAttribute(PlaybackStream, BASS_ATTRIB_VOL, SquaredVolume());
        return;
    }
    std::uint32_t& handle = ChannelEffectHandles[SoftwareVolumeMember];
    if (handle == 0)
        handle = BASS_ChannelSetDSP(PlaybackStream, SoftwareVolumeDsp, nullptr, SoftwareVolumePriority);
}

} // namespace

// The reverb, echo, equaliser, compressor and the stereo, centre-cancel, convolution and 3D
// callbacks join the chain with the effect engines; until then the chain carries the volume.
void ApplyChannelEffects()
{
    if (PlaybackStream == 0)
        return;
    ApplyVolume();
}

void RemoveChannelEffects()
{
    for (int member = 0; member < ChainMemberCount; ++member) {
        std::uint32_t& handle = ChannelEffectHandles[member];
        if (handle == 0)
            continue;
        if (PlaybackStream != 0) {
            if (member < FirstCallbackMember)
                BASS_ChannelRemoveFX(PlaybackStream, handle);
            else
                BASS_ChannelRemoveDSP(PlaybackStream, handle);
        }
        handle = 0;
    }
}
