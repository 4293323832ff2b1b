/*
 * Runs the program's own stages of the effects chain on interleaved buffers whose length comes in
 * bytes. Each callback asks the library for the channel's info and, except for volume, returns
 * untouched on anything but two channels. It then picks the float or the 16-bit path from the
 * float flag. For two channels a frame is 8 bytes as floats and 4 as 16-bit samples. Centre cancel
 * and convolution hand the work to their engines, which are created or prepared from the stream's
 * rate on first use. Width and volume are computed here directly.
 */
#include "effects/ChainCallbacks.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/AppSettings.h"
#include "core/EffectParams.h"
#include "effects/CenterCancel.h"
#include "effects/ConvolutionReverb.h"
#include "effects/EffectsChain.h"
#include "effects/SampleConvert.h"
#include "platform/audio/AudioLibrary.h"

namespace {

// width 1 leaves the sound as it is, 0 gives mono, and 2 doubles the side. For example, left 1 and
// right 0 at width 0 become 0.5 and 0.5.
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
        // The widened sum can leave the 16-bit range; turning it back goes through ToInt16.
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
        // The product is truncated toward zero, then clamped to the 16-bit range, so a gain above
        // 1 saturates rather than wrapping.
        const float scaled = std::trunc(samples[i] * gain);
        samples[i] = static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
    }
}

} // namespace

float SquaredVolume()
{
    const float volume = PlaybackVolume;
    // Squaring makes the control follow loudness more closely: volume 0.5 gives a gain of 0.25.
    return Muted ? 0.0f : volume * volume;
}

void StereoWidthDsp(std::uint32_t, std::uint32_t channel, void* buffer, std::uint32_t length, void*)
{
    BASS_CHANNELINFO info{};
    if (!BASS_ChannelGetInfo(channel, &info) || info.chans != 2)
        return;
    // StereoWidth is in per cent, so 100 gives width 1.
    const float width = EffectParamValues[EffectParamId::StereoWidth] / 100.0f;
    if (info.flags & BASS_SAMPLE_FLOAT)
        WidenFloats(static_cast<float*>(buffer), length / 8, width);
    else
        WidenInt16(static_cast<std::int16_t*>(buffer), length / 4, width);
}

void CenterCancelDsp(std::uint32_t dsp, std::uint32_t channel, void* buffer, std::uint32_t length, void*)
{
    BASS_CHANNELINFO info{};
    if (!BASS_ChannelGetInfo(channel, &info) || info.chans != 2)
        return;
    // The first stereo stream to reach this callback fixes the processor's rate.
    if (CenterCancelProcessor::Instance() == nullptr)
        CenterCancelProcessor::CreateInstance(static_cast<int>(info.freq));
    CenterCancelProcessor* processor = CenterCancelProcessor::Instance();
    // When creation has not produced a ready processor, the buffer passes unchanged.
    if (processor == nullptr || !processor->IsReady())
        return;
    processor->Follow(dsp);
    processor->SetAmount(EffectParamValues[EffectParamId::CenterCancel] / 100.0f);
    // The processor writes into a buffer apart from its input; kept for the next call.
    thread_local std::vector<std::uint8_t> scratch;
    // The buffer is resized to the byte length of each call and reused per thread, so it allocates
    // only when a longer buffer arrives.
    scratch.resize(length);
    int written = 0;
    if (info.flags & BASS_SAMPLE_FLOAT) {
        const int frames = static_cast<int>(length / 8);
        processor->ProcessFloat(static_cast<const float*>(buffer), frames, reinterpret_cast<float*>(scratch.data()), written);
        // Only the frames the processor reports are copied back; any bytes beyond them keep the
        // input.
        std::copy_n(scratch.data(), static_cast<std::size_t>(written) * 8, static_cast<std::uint8_t*>(buffer));
    } else {
        const int frames = static_cast<int>(length / 4);
        processor->ProcessInt16(static_cast<const std::int16_t*>(buffer), frames,
            reinterpret_cast<std::int16_t*>(scratch.data()), written);
        std::copy_n(scratch.data(), static_cast<std::size_t>(written) * 4, static_cast<std::uint8_t*>(buffer));
    }
}

void ConvolutionDsp(std::uint32_t, std::uint32_t channel, void* buffer, std::uint32_t length, void*)
{
    BASS_CHANNELINFO info{};
    if (!BASS_ChannelGetInfo(channel, &info) || info.chans != 2)
        return;
    // A stream of another rate asks for an engine at its rate; the sound stays dry until it is built,
    // and the reverb then fades in.
    ConvolutionReverb* reverb = ConvolutionReverb::Instance();
    reverb->Prepare(static_cast<int>(info.freq));
    // Until a response is loaded and the reverb is engaged, the buffer is left dry.
    if (!reverb->HasResponse() || !reverb->Engaged())
        return;
    reverb->SetMix(EffectParamValues[EffectParamId::ConvolutionMix]);
    reverb->SetGain(EffectParamValues[EffectParamId::ConvolutionGain]);
    if (info.flags & BASS_SAMPLE_FLOAT) {
        reverb->Process(static_cast<float*>(buffer), static_cast<int>(length / 8));
        return;
    }
    thread_local std::vector<float> floats;
    // length / 2 gives 16-bit samples, and half of those are stereo frames.
    const std::size_t samples = length / 2;
    floats.resize(samples);
    Int16ToFloats(static_cast<const std::int16_t*>(buffer), samples, floats.data());
    reverb->Process(floats.data(), static_cast<int>(samples / 2));
    FloatsToInt16(floats.data(), samples, static_cast<std::int16_t*>(buffer));
}

// Runs last in the chain, so that every other member hears the signal at full level.
void SoftwareVolumeDsp(std::uint32_t, std::uint32_t channel, void* buffer, std::uint32_t length, void*)
{
    // With LegacyVolume set, this callback leaves the buffer untouched.
    if (LegacyVolume)
        return;
    // Unmuted at volume 1 the gain would be 1, so the buffer is skipped rather than multiplied
    // through.
    if (!Muted && PlaybackVolume == 1.0f)
        return;
    const float gain = SquaredVolume();
    BASS_CHANNELINFO info{};
    // Channel count does not matter here; only the sample format is needed, and the count comes
    // from bytes divided by the sample size.
    if (!BASS_ChannelGetInfo(channel, &info))
        return;
    if (info.flags & BASS_SAMPLE_FLOAT)
        ScaleFloats(static_cast<float*>(buffer), length / sizeof(float), gain);
    else
        ScaleInt16(static_cast<std::int16_t*>(buffer), length / sizeof(std::int16_t), gain);
}
