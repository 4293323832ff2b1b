/*
 * Adapts a float effect to the channel's sample format. Process turns the byte count into whole
 * frames. Float buffers are scrubbed of non-finite samples before and after Run. 16-bit buffers go
 * through RunInt16, which converts them block by block into scratch_, sized once at construction.
 * SelectedChannels turns a selector into the bit mask that the effects test per channel.
 */
#include "platform/audio/EffectBase.h"

#include <algorithm>

namespace audio {
namespace {

// 16-bit channels go through the float effect this many frames at a time.
constexpr std::size_t EffectBlockFrames = 1024;

// Replaces NaN and infinities with 0 in place, so Run's input is always finite.
void Scrub(float* samples, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::isfinite(samples[i]))
            samples[i] = 0.0f;
    }
}

} // namespace

std::uint32_t SelectedChannels(int selector, std::uint32_t chans)
{
    // Sets the low chans bits, so 2 channels give 0b11. At 32 or more the shift would overflow, so
    // every bit is set instead.
    const std::uint32_t all = chans >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << chans) - 1;
    if (selector == -1)
        return all;
    // Any other selector is a mask cut down to the real channels: 5 on a stereo channel gives 1.
    return static_cast<std::uint32_t>(selector) & all;
}

SampleEffect::SampleEffect(const ChannelFormat& format)
    : format_(format), scratch_(format.isFloat ? 0 : EffectBlockFrames * format.chans)
{
}

void SampleEffect::Process(void* buffer, std::uint32_t bytes)
{
    // With zero channels the frame divisions below would divide by zero.
    if (format_.chans == 0)
        return;
    if (!format_.isFloat) {
        RunInt16(static_cast<std::int16_t*>(buffer), bytes / (2 * format_.chans));
        return;
    }
    auto* samples = static_cast<float*>(buffer);
    const std::size_t frames = bytes / (4 * format_.chans);
    Scrub(samples, frames * format_.chans);
    Run(samples, frames);
    Scrub(samples, frames * format_.chans);
}

// 16-bit samples enter as sample x 2^-15 and leave clamped to -1 .. 1, times 32767, truncated.
void SampleEffect::RunInt16(std::int16_t* samples, std::size_t frames)
{
    const std::size_t chans = format_.chans;
    for (std::size_t done = 0; done < frames;) {
        // For example, 2500 frames run as blocks of 1024, 1024 and 452.
        const std::size_t block = std::min(EffectBlockFrames, frames - done);
        std::int16_t* ints = samples + done * chans;
        for (std::size_t i = 0; i < block * chans; ++i)
            scratch_[i] = ints[i] / 32768.0f;
        Run(scratch_.data(), block);
        for (std::size_t i = 0; i < block * chans; ++i) {
            const float value = std::isfinite(scratch_[i]) ? std::clamp(scratch_[i], -1.0f, 1.0f) : 0.0f;
            ints[i] = static_cast<std::int16_t>(value * 32767.0f);
        }
        done += block;
    }
}

} // namespace audio
