/*
 * Crossfades a chain entry in or out over about five milliseconds so that switching it does not
 * click. StartChainFade sizes the fade in frames and allocates a dry copy. RunChainEntry, called
 * for each entry during the channel's chain run, blends the untouched samples with the entry's
 * output for the frames the fade still covers, then runs the entry plainly or, after a fade out,
 * marks it removed. The fade state lives in the ChainEntry and advances by the frames each pass
 * produces, so one fade may span several buffers. FadeOutAndWait starts a fade out from another
 * thread and polls until the chain's run has erased the entry.
 */
#include "platform/audio/ChainFade.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

namespace audio {
namespace {

constexpr double FadeMilliseconds = 5.0;
// Longer than the longest update period: a playing channel is refilled by then.
constexpr auto FadeWaitLimit = std::chrono::milliseconds(700);

float ToFloat(const void* buffer, std::size_t index, bool floats)
{
    return floats ? static_cast<const float*>(buffer)[index] : static_cast<const std::int16_t*>(buffer)[index] / 32768.0f;
}

void Store(void* buffer, std::size_t index, float value, bool floats)
{
    if (floats) {
        static_cast<float*>(buffer)[index] = value;
        return;
    }
    const float scaled = std::clamp(std::round(value * 32768.0f), -32768.0f, 32767.0f);
    static_cast<std::int16_t*>(buffer)[index] = static_cast<std::int16_t>(scaled);
}

void Run(ChainEntry& entry, std::uint32_t channel, void* buffer, std::size_t frames, const ChannelFormat& format)
{
    if (frames == 0)
        return;
    // Bytes as the callback or effect expects them: 256 frames of 16-bit stereo are 256 × 2 × 2 =
    // 1024.
    const auto bytes = static_cast<std::uint32_t>(frames * format.chans * (format.isFloat ? 4 : 2));
    if (entry.proc)
        entry.proc(entry.handle, channel, buffer, bytes, entry.user);
    else
        entry.effect->Process(buffer, bytes);
}

// The share of the entry's sound at this frame of the fade: a raised cosine from 0 to 1.
float WetShare(const ChainEntry& entry, std::size_t frame)
{
    // Frames 0 to fadeFrames-1 map to 1/(n+1) through n/(n+1), so the share stays strictly between
    // 0 and 1. With 240 frames the first frame is 1/241 of the way and the last is 240/241.
    const double along = (static_cast<double>(frame) + 1.0) / (entry.fadeFrames + 1.0);
    const auto rising = static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * along));
    return entry.fadingOut ? 1.0f - rising : rising;
}

// Runs the entry over the first frames (those the fade still covers) and mixes them with the dry
// copy; the frames done.
std::size_t RunFadedHead(ChainEntry& entry, std::uint32_t channel, void* buffer, std::size_t frames,
    const ChannelFormat& format)
{
    // The dry copy is reused from its start on each call. head never exceeds the frames left in
    // the fade, so the samples fit in dry's fadeFrames × chans.
    const std::size_t head = std::min<std::size_t>(frames, entry.fadeFrames - entry.fadeDone);
    const std::size_t samples = head * format.chans;
    for (std::size_t i = 0; i < samples; ++i)
        entry.dry[i] = ToFloat(buffer, i, format.isFloat);
    Run(entry, channel, buffer, head, format);
    for (std::size_t i = 0; i < samples; ++i) {
        const float share = WetShare(entry, entry.fadeDone + i / format.chans);
        const float wet = ToFloat(buffer, i, format.isFloat);
        Store(buffer, i, entry.dry[i] + share * (wet - entry.dry[i]), format.isFloat);
    }
    entry.fadeDone += static_cast<std::uint32_t>(head);
    return head;
}

} // namespace

bool SwitchIsHeard(Channel& channel)
{
    return !channel.IsDecode() && channel.state == PlayState::Playing;
}

void StartChainFade(ChainEntry& entry, const ChannelFormat& format, bool out)
{
    // At 48000 Hz this is 240 frames; the max keeps at least one frame at very low rates.
    entry.fadeFrames = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(format.freq * FadeMilliseconds / 1000.0));
    entry.fadeDone = 0;
    entry.fadingOut = out;
    entry.dry.resize(static_cast<std::size_t>(entry.fadeFrames) * format.chans);
}

void RunChainEntry(ChainEntry& entry, std::uint32_t channel, void* buffer, std::size_t frames,
    const ChannelFormat& format)
{
    if (entry.fadeDone >= entry.fadeFrames) {
        Run(entry, channel, buffer, frames, format);
        return;
    }
    const std::size_t head = RunFadedHead(entry, channel, buffer, frames, format);
    if (entry.fadeDone < entry.fadeFrames)
        return;
    if (entry.fadingOut) {
        entry.removed = true; // the rest of the buffer stays dry
        return;
    }
    // Only the frames past the fade run plain, starting at the byte after the head; when head
    // equals frames, Run returns at once on zero.
    const std::size_t offset = head * format.chans * (format.isFloat ? 4 : 2);
    Run(entry, channel, static_cast<std::uint8_t*>(buffer) + offset, frames - head, format);
}

bool FadeOutAndWait(Channel& channel, std::uint32_t entry)
{
    const ChannelFormat format = channel.Format();
    if (!channel.chain.With(entry, [&](ChainEntry& e) { StartChainFade(e, format, true); }))
        return false;
    const auto deadline = std::chrono::steady_clock::now() + FadeWaitLimit;
    // With finds nothing once the run has erased the removed entry. This polls every millisecond
    // and gives up when the channel stops being heard, since then no pass may come to finish the
    // fade.
    while (channel.chain.With(entry, [](ChainEntry&) {})) {
        if (std::chrono::steady_clock::now() > deadline || !SwitchIsHeard(channel))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace audio
