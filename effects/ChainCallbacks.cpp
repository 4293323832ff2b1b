#include "effects/ChainCallbacks.h"

#include <algorithm>
#include <cmath>

#include "core/AppSettings.h"
#include "core/EffectParams.h"
#include "effects/EffectsChain.h"
#include "platform/audio/AudioLibrary.h"

namespace {

// 16-bit samples enter the program's DSP as sample x 2^-15 and leave clamped to -1 .. 1, times
// 32767, truncated toward zero.
float FromInt16(std::int16_t sample)
{
    return sample / 32768.0f;
}

std::int16_t ToInt16(float value)
{
    return static_cast<std::int16_t>(std::clamp(value, -1.0f, 1.0f) * 32767.0f);
}

void WidenFloats(float* samples, std::size_t frames, float width)
{
    for (std::size_t f = 0; f < frames; ++f) {
        const float mid = (samples[2 * f] + samples[2 * f + 1]) * 0.5f;
        const float side = (samples[2 * f] - samples[2 * f + 1]) * 0.5f * width;
        samples[2 * f] = mid + side;
        samples[2 * f + 1] = mid - side;
    }
}

void WidenInt16(std::int16_t* samples, std::size_t frames, float width)
{
    for (std::size_t f = 0; f < frames; ++f) {
        const float left = FromInt16(samples[2 * f]);
        const float right = FromInt16(samples[2 * f + 1]);
        const float mid = (left + right) * 0.5f;
        const float side = (left - right) * 0.5f * width;
        samples[2 * f] = ToInt16(mid + side);
        samples[2 * f + 1] = ToInt16(mid - side);
    }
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

} // namespace

float SquaredVolume()
{
    const float volume = PlaybackVolume;
    return Muted ? 0.0f : volume * volume;
}

void StereoWidthDsp(std::uint32_t, std::uint32_t channel, void* buffer, std::uint32_t length, void*)
{
    BASS_CHANNELINFO info{};
    if (!BASS_ChannelGetInfo(channel, &info) || info.chans != 2)
        return;
    const float width = EffectParamValues[EffectParamId::StereoWidth] / 100.0f;
    if (info.flags & BASS_SAMPLE_FLOAT)
        WidenFloats(static_cast<float*>(buffer), length / 8, width);
    else
        WidenInt16(static_cast<std::int16_t*>(buffer), length / 4, width);
}

// Runs last in the chain, so that every other member hears the signal at full level.
void SoftwareVolumeDsp(std::uint32_t, std::uint32_t channel, void* buffer, std::uint32_t length, void*)
{
    if (LegacyVolume)
        return;
    if (!Muted && PlaybackVolume == 1.0f)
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
