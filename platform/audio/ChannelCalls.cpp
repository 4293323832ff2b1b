// Channel queries and settings: info, attributes, length and position, sample data and tags.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/AudioConfig.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/audio/Channel.h"
#include "platform/audio/LastError.h"
#include "platform/audio/PlaybackBuffer.h"

using namespace audio;

namespace {

// All bits set: the error value of the 64-bit length, position and byte conversions.
constexpr std::uint64_t ErrorValue = ~std::uint64_t{0};
// The low 28 bits of a GetData length are the byte count; flags such as BASS_DATA_FLOAT sit above
// them.
constexpr std::uint32_t DataLengthMask = 0x0FFFFFFF;

bool SetCommonAttribute(Channel& channel, std::uint32_t attrib, float value)
{
    switch (attrib) {
    case BASS_ATTRIB_FREQ: {
        // Zero or negative restores the channel's own rate. The bounds follow the device rate,
        // taken as at least 44100: at 48000 Hz the rate is kept between 240 Hz and 9,600,000 Hz.
        float rate = value <= 0.0f ? static_cast<float>(channel.freq) : value;
        float deviceRate = static_cast<float>(std::max<std::uint32_t>(DeviceRate(), 44100));
        channel.playbackFreq = std::clamp(rate, deviceRate / 200.0f, deviceRate * 200.0f);
        return true;
    }
    case BASS_ATTRIB_VOL:
        channel.volume = std::max(0.0f, value);
        return true;
    case BASS_ATTRIB_BUFFER:
        channel.bufferSeconds = std::clamp(value, 0.0f, MaxPlaybackBufferMs / 1000.0f);
        return true;
    default:
        // False hands the attribute on to the kind, which is asked under processLock.
        return false;
    }
}

} // namespace

bool BASS_ChannelGetInfo(std::uint32_t handle, BASS_CHANNELINFO* info)
{
    ChannelPtr channel = FindChannel(handle);
    if (!channel)
        return false;
    if (!info)
        return FailFalse(BASS_ERROR_ILLPARAM);
    *info = {channel->freq, channel->chans, channel->flags & ~BASS_UNICODE};
    return Succeed();
}

bool BASS_ChannelGetAttribute(std::uint32_t handle, std::uint32_t attrib, float* value)
{
    ChannelPtr channel = FindChannel(handle);
    if (!channel)
        return false;
    if (!value)
        return FailFalse(BASS_ERROR_ILLPARAM);
    // The three common attributes are atomics and are read without the lock. Next comes what the
    // kind holds fixed, and only then a read under processLock, which may wait for a refill.
    switch (attrib) {
    case BASS_ATTRIB_FREQ:
        *value = channel->playbackFreq;
        return Succeed();
    case BASS_ATTRIB_VOL:
        *value = channel->volume;
        return Succeed();
    case BASS_ATTRIB_BUFFER:
        *value = channel->bufferSeconds;
        return Succeed();
    default:
        break;
    }
    if (channel->FixedAttribute(attrib, *value))
        return Succeed();
    std::lock_guard guard(channel->processLock);
    return channel->GetKindAttribute(attrib, *value) && Succeed();
}

bool BASS_ChannelSetAttribute(std::uint32_t handle, std::uint32_t attrib, float value)
{
    ChannelPtr channel = FindChannel(handle);
    if (!channel)
        return false;
    // NaN is refused for every attribute, common or kind-specific.
    if (std::isnan(value))
        return FailFalse(BASS_ERROR_ILLPARAM);
    if (SetCommonAttribute(*channel, attrib, value))
        return Succeed();
    std::lock_guard guard(channel->processLock);
    return channel->SetKindAttribute(attrib, value) && Succeed();
}

std::uint64_t BASS_ChannelGetLength(std::uint32_t handle, std::uint32_t mode)
{
    ChannelPtr channel = FindChannel(handle);
    if (!channel)
        return ErrorValue;
    if (mode != BASS_POS_BYTE)
        return Fail(BASS_ERROR_NOTAVAIL), ErrorValue;
    std::uint64_t frames;
    if (!channel->FixedLength(frames)) {
        std::lock_guard guard(channel->processLock);
        frames = channel->LengthFrames();
    }
    if (frames == UnknownLength)
        return Fail(BASS_ERROR_NOTAVAIL), ErrorValue;
    SetError(BASS_OK);
    // The frame count is capped before it becomes bytes: at 44100 Hz the cap is 0x7FFFFFFF × 44100
    // ≈ 9.5e13 frames, times 4 bytes for 16-bit stereo.
    return std::min(frames, MaxLengthSeconds * channel->freq) * channel->BytesPerFrame();
}

std::uint64_t BASS_ChannelGetPosition(std::uint32_t handle, std::uint32_t mode)
{
    ChannelPtr channel = FindChannel(handle);
    if (!channel)
        return ErrorValue;
    if (mode != BASS_POS_BYTE)
        return Fail(BASS_ERROR_NOTAVAIL), ErrorValue;
    SetError(BASS_OK);
    // A playing channel reports what has been heard from its playback buffer rather than the
    // source position, which may run ahead by what is buffered.
    if (!channel->IsDecode() && channel->playback)
        return channel->playback->HeardPosition() * channel->BytesPerFrame();
    std::lock_guard guard(channel->processLock);
    return channel->PositionFrames() * channel->BytesPerFrame();
}

bool BASS_ChannelSetPosition(std::uint32_t handle, std::uint64_t pos, std::uint32_t mode)
{
    ChannelPtr channel = FindChannel(handle);
    if (!channel)
        return false;
    if ((mode & ~BASS_POS_FLUSH) != BASS_POS_BYTE)
        return FailFalse(BASS_ERROR_NOTAVAIL);
    // Bytes round down to a whole frame: 1003 bytes of 16-bit stereo are frame 250.
    std::uint64_t frame = pos / channel->BytesPerFrame();
    std::lock_guard guard(channel->processLock);
    std::uint64_t length = channel->LengthFrames();
    // Seeking to exactly the length is allowed; beyond it fails.
    if (length != UnknownLength && frame > length)
        return FailFalse(BASS_ERROR_POSITION);
    if (!channel->SeekFrames(frame, (mode & BASS_POS_FLUSH) != 0))
        return false;
    // Clearing ended and endFired lets reading resume and lets END fire again.
    channel->ended = channel->endFired = false;
    // A channel that has played restarts its playback buffer from the new source position.
    if (channel->playback)
        RestartPlayback(*channel, channel->PositionFrames());
    return Succeed();
}

double BASS_ChannelBytes2Seconds(std::uint32_t handle, std::uint64_t pos)
{
    ChannelPtr channel = FindChannel(handle);
    if (!channel)
        return -1.0;
    SetError(BASS_OK);
    // Whole frames only: 176400 bytes of 16-bit stereo at 44100 Hz are 44100 frames, or 1.0 s.
    return static_cast<double>(pos / channel->BytesPerFrame()) / channel->freq;
}

std::uint64_t BASS_ChannelSeconds2Bytes(std::uint32_t handle, double pos)
{
    ChannelPtr channel = FindChannel(handle);
    if (!channel)
        return ErrorValue;
    SetError(BASS_OK);
    // Negatives, zero and NaN all give 0.
    if (!(pos > 0.0))
        return 0;
    // Floored to whole frames: 1.5 s at 44100 Hz is 66150 frames, or 264600 bytes for 16-bit
    // stereo.
    return static_cast<std::uint64_t>(std::floor(pos * channel->freq)) * channel->BytesPerFrame();
}

std::uint32_t BASS_ChannelGetData(std::uint32_t handle, void* buffer, std::uint32_t length)
{
    constexpr std::uint32_t Error = ~std::uint32_t{0};
    ChannelPtr channel = FindChannel(handle);
    if (!channel)
        return Error;
    // Only decode channels can be read here.
    if (!channel->IsDecode())
        return Fail(BASS_ERROR_NOTAVAIL), Error;
    if (!buffer)
        return Fail(BASS_ERROR_ILLPARAM), Error;
    // A float channel always returns floats; a 16-bit channel does so only when BASS_DATA_FLOAT is
    // set.
    bool wantFloat = (length & BASS_DATA_FLOAT) != 0 || channel->IsFloat();
    std::uint32_t bytes = length & DataLengthMask;
    std::size_t sampleBytes = wantFloat ? 4 : 2;
    // Partial frames are dropped: 1000 bytes of float stereo ask for 125 frames.
    std::size_t frames = bytes / (sampleBytes * channel->chans);
    std::lock_guard guard(channel->processLock);
    if (channel->ended)
        return Fail(BASS_ERROR_ENDED), Error;
    std::size_t got;
    // Produce writes 16-bit samples here, so they go into intScratch and are scaled by 1/32768
    // into the caller's floats.
    if (wantFloat && !channel->IsFloat()) {
        std::vector<std::int16_t>& ints = channel->intScratch;
        if (ints.size() < frames * channel->chans)
            ints.resize(frames * channel->chans);
        got = channel->Produce(ints.data(), frames);
        auto* out = static_cast<float*>(buffer);
        for (std::size_t i = 0; i < got * channel->chans; ++i)
            out[i] = ints[i] / 32768.0f;
    } else {
        got = channel->Produce(buffer, frames);
    }
    // No frames without the end (a URL stream stalling) is a success that returns 0.
    if (got == 0 && channel->ended)
        return Fail(BASS_ERROR_ENDED), Error;
    SetError(BASS_OK);
    // The count is in bytes of the requested format, not the channel's.
    return static_cast<std::uint32_t>(got * sampleBytes * channel->chans);
}

const char* BASS_ChannelGetTags(std::uint32_t handle, std::uint32_t tags)
{
    ChannelPtr channel = FindChannel(handle);
    if (!channel)
        return nullptr;
    const char* block = channel->GetTags(tags);
    SetError(block ? BASS_OK : BASS_ERROR_NOTAVAIL);
    return block;
}
