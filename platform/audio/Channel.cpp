/*
 * Keeps the process-wide table of live channels and of which channel owns each sync, DSP and
 * effect handle, and holds the behaviour all channel kinds share. Produce reads the kind's source
 * as floats and converts to 16-bit when the channel is not float. It then runs the DSP/effect
 * chain over what was read and fires END once on decode channels. ReleaseChannel tears a channel
 * down in order: it is marked freed and stopped, taken off the device and its owner entries
 * dropped. It then waits for processLock holders before ending encoders and clearing the chain and
 * syncs. Effect types are registered as factories and built per channel format.
 */
#include "platform/audio/Channel.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/audio/AudioConfig.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/ChainFade.h"
#include "platform/audio/EncoderTap.h"
#include "platform/audio/LastError.h"
#include "platform/audio/PlaybackBuffer.h"

namespace audio {
namespace {

// Incremented before use, so the first handle is 1, and 0, which OwnerOf returns for none, is not
// handed out.
std::atomic<std::uint32_t> handleCounter{0};

// The table outlives every static of the program, so that a handle freed from a destructor at
// exit finds it still there (empty, since BASS_Free runs at exit).
std::mutex channelTableLock;
auto& channels = *new std::unordered_map<std::uint32_t, ChannelPtr>;          // guarded by channelTableLock
auto& objectOwners = *new std::unordered_map<std::uint32_t, std::uint32_t>;    // guarded by channelTableLock

std::mutex effectTypesLock;
std::unordered_map<std::uint32_t, ChannelEffectFactory> effectTypes; // guarded by effectTypesLock

void FloatToInt16(const float* in, std::size_t samples, std::int16_t* out)
{
    for (std::size_t i = 0; i < samples; ++i) {
        // NaN becomes silence and values are clamped, so 1.0 maps to 32767 and -1.0 to -32767.
        float v = std::isnan(in[i]) ? 0.0f : std::clamp(in[i], -1.0f, 1.0f);
        out[i] = static_cast<std::int16_t>(v * 32767.0f);
    }
}

} // namespace

float VolumeGain(float volume)
{
    if (volume <= 0.0f)
        return 0.0f;
    if (volume >= 1.0f || !Config().logVolumeCurve)
        return volume;
    // On the log curve 1 is 0 dB and each 0.1 below it is 5 dB less: 0.5 gives 10^-1.25 ≈ 0.056
    // (−25 dB), and a volume just above 0 gives about 0.0032 (−50 dB).
    return std::pow(10.0f, 2.5f * (volume - 1.0f));
}

std::uint32_t NewHandle()
{
    return ++handleCounter;
}

Channel::Channel(std::uint32_t freq, std::uint32_t chans, std::uint32_t flags)
    : freq(freq), chans(chans), flags(flags), playbackFreq(static_cast<float>(freq))
{
}

Channel::~Channel() = default;

bool Channel::SeekFrames(std::uint64_t, bool)
{
    return FailFalse(BASS_ERROR_NOTAVAIL);
}

bool Channel::GetKindAttribute(std::uint32_t, float&)
{
    return FailFalse(BASS_ERROR_ILLTYPE);
}

bool Channel::SetKindAttribute(std::uint32_t, float)
{
    return FailFalse(BASS_ERROR_ILLTYPE);
}

std::optional<std::string> Channel::ReadTags(std::uint32_t)
{
    return std::nullopt;
}

std::size_t Channel::Produce(void* out, std::size_t frames)
{
    std::size_t got = 0;
    if (IsFloat()) {
        float* floats = static_cast<float*>(out);
        // Keeps reading until the request is filled, the source ends, or a read returns nothing (a
        // URL stream's stall); a short result is passed on as it is.
        while (got < frames && !ended) {
            std::size_t n = ReadSource(floats + got * chans, frames - got, ended);
            if (n == 0)
                break;
            got += n;
        }
    } else {
        // The scratch buffer only grows, so a pass after a larger one allocates nothing.
        if (scratch_.size() < frames * chans)
            scratch_.resize(frames * chans);
        while (got < frames && !ended) {
            std::size_t n = ReadSource(scratch_.data() + got * chans, frames - got, ended);
            if (n == 0)
                break;
            got += n;
        }
        FloatToInt16(scratch_.data(), got * chans, static_cast<std::int16_t*>(out));
    }
    // The chain sees only frames that were produced, already in the channel's sample format.
    if (got > 0) {
        const ChannelFormat format = Format();
        chain.Run([&](ChainEntry& entry) { RunChainEntry(entry, handle, out, got, format); });
    }
    // endFired makes END fire once each time the end is reached; a seek clears both flags.
    if (ended && IsDecode() && !endFired) {
        endFired = true;
        FireSyncs(BASS_SYNC_END, 0);
    }
    return got;
}

void Channel::FireSyncs(std::uint32_t type, std::uint32_t data)
{
    syncs.Run([&](SyncEntry& entry) {
        if (entry.type == type)
            entry.proc(entry.handle, handle, data, entry.user);
    });
}

const char* Channel::GetTags(std::uint32_t kind)
{
    std::lock_guard guard(tagLock_);
    auto it = tags_.find(kind);
    // An absent block is cached too, as nullopt, so ReadTags runs once per kind. std::map keeps
    // node addresses, so returned pointers stay valid while the channel lives.
    if (it == tags_.end())
        it = tags_.emplace(kind, ReadTags(kind)).first;
    return it->second ? it->second->c_str() : nullptr;
}

std::uint32_t AddChannel(ChannelPtr channel)
{
    std::uint32_t handle = NewHandle();
    // The handle is set before the channel enters the table, so no lookup sees it with handle 0.
    channel->handle = handle;
    std::lock_guard guard(channelTableLock);
    channels.emplace(handle, std::move(channel));
    return handle;
}

ChannelPtr FindChannel(std::uint32_t handle)
{
    std::lock_guard guard(channelTableLock);
    auto it = channels.find(handle);
    if (it == channels.end()) {
        SetError(BASS_ERROR_HANDLE);
        return nullptr;
    }
    return it->second;
}

ChannelPtr TakeChannel(std::uint32_t handle)
{
    std::lock_guard guard(channelTableLock);
    auto it = channels.find(handle);
    if (it == channels.end())
        return nullptr;
    ChannelPtr channel = std::move(it->second);
    channels.erase(it);
    return channel;
}

std::vector<ChannelPtr> TakeAllChannels()
{
    std::lock_guard guard(channelTableLock);
    std::vector<ChannelPtr> all;
    for (auto& [handle, channel] : channels)
        all.push_back(std::move(channel));
    channels.clear();
    objectOwners.clear();
    return all;
}

void SetOwner(std::uint32_t object, std::uint32_t channel)
{
    std::lock_guard guard(channelTableLock);
    objectOwners[object] = channel;
}

std::uint32_t OwnerOf(std::uint32_t object)
{
    std::lock_guard guard(channelTableLock);
    auto it = objectOwners.find(object);
    return it == objectOwners.end() ? 0 : it->second;
}

void ForgetOwner(std::uint32_t object)
{
    std::lock_guard guard(channelTableLock);
    objectOwners.erase(object);
}

void ReleaseChannel(const ChannelPtr& channel)
{
    // Marked freed and stopped, and detached from the device, before anything is cleared.
    channel->freed = true;
    channel->state = PlayState::Stopped;
    DetachFromDevice(channel.get());
    // When the channel is freed inside an update pass, Released is left to run after the pass.
    if (!ReleaseAfterPass(channel))
        channel->Released();
    {
        std::lock_guard guard(channelTableLock);
        std::erase_if(objectOwners, [&](const auto& entry) { return entry.second == channel->handle; });
    }
    // Locking and releasing at once waits for any current holder of processLock; the update thread
    // skips this wait.
    if (!OnUpdateThread()) {
        // Waits for a GetData caller or a tempo stream reading this channel to finish.
        std::lock_guard guard(channel->processLock);
    }
    EndEncoders(*channel);
    channel->chain.Clear();
    channel->syncs.Clear();
}

void RegisterChannelEffectType(std::uint32_t type, ChannelEffectFactory factory)
{
    std::lock_guard guard(effectTypesLock);
    effectTypes[type] = factory;
}

std::unique_ptr<ChannelEffect> CreateChannelEffect(std::uint32_t type, const ChannelFormat& format)
{
    // The factory is copied under the lock and called outside it; an unregistered type yields
    // null.
    ChannelEffectFactory factory = nullptr;
    {
        std::lock_guard guard(effectTypesLock);
        auto it = effectTypes.find(type);
        if (it != effectTypes.end())
            factory = it->second;
    }
    return factory ? factory(format) : nullptr;
}

} // namespace audio
