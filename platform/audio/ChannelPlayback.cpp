// Playing, pausing, stopping and freeing channels.
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/audio/Channel.h"
#include "platform/audio/LastError.h"
#include "platform/audio/PlaybackBuffer.h"

namespace audio {

// A playing channel keeps sounding until the audio from its new position is buffered, which the
// update thread is woken to do now; a channel that does not play has nothing to keep.
void RestartPlayback(Channel& channel, std::uint64_t position)
{
    LeaveTail(&channel);
    if (channel.state == PlayState::Playing) {
        channel.playback->FlushOnWrite(position);
        WakeUpdateThread();
    } else {
        channel.playback->Flush(position);
    }
}

} // namespace audio

using namespace audio;

namespace {

// What a seek left to replace is dropped when playback halts, so that resuming plays the new
// position from its first frame.
void Halt(Channel& channel)
{
    if (channel.playback)
        channel.playback->DropPending();
}

} // namespace

bool BASS_ChannelPlay(std::uint32_t handle, bool restart)
{
    ChannelPtr channel = FindChannel(handle);
    if (!channel)
        return false;
    if (channel->IsDecode())
        return FailFalse(BASS_ERROR_DECODE);
    if (!DeviceReady())
        return FailFalse(BASS_ERROR_INIT);
    {
        std::lock_guard guard(channel->processLock);
        if (!channel->playback)
            channel->playback = std::make_unique<PlaybackBuffer>(DeviceRate(), channel->chans,
                channel->PositionFrames());
        // A channel that played to its end starts again from the beginning; one paused during
        // its tail plays the tail.
        bool finished = channel->ended && channel->endFired && channel->playback->Filled() == 0;
        if ((restart || finished) && channel->SeekFrames(0, true)) {
            channel->ended = channel->endFired = false;
            RestartPlayback(*channel, 0);
        } else if (finished) {
            return FailFalse(BASS_ERROR_ENDED);
        }
        channel->state = PlayState::Playing;
    }
    if (!AttachToDevice(channel)) {
        channel->state = PlayState::Stopped;
        DetachFromDevice(channel.get());
        return FailFalse(BASS_ERROR_DEVICE);
    }
    return Succeed();
}

bool BASS_ChannelPause(std::uint32_t handle)
{
    ChannelPtr channel = FindChannel(handle);
    if (!channel)
        return false;
    if (channel->IsDecode())
        return FailFalse(BASS_ERROR_DECODE);
    PlayState expected = PlayState::Playing;
    if (!channel->state.compare_exchange_strong(expected, PlayState::Paused))
        return FailFalse(BASS_ERROR_NOPLAY);
    Halt(*channel);
    return Succeed();
}

// The buffered audio is kept, so that playing on resumes where the listener stopped.
bool BASS_ChannelStop(std::uint32_t handle)
{
    ChannelPtr channel = FindChannel(handle);
    if (!channel)
        return false;
    if (channel->IsDecode())
        return FailFalse(BASS_ERROR_DECODE);
    channel->state = PlayState::Stopped;
    Halt(*channel);
    DetachFromDevice(channel.get());
    return Succeed();
}

std::uint32_t BASS_ChannelIsActive(std::uint32_t handle)
{
    ChannelPtr channel = FindChannel(handle);
    if (!channel)
        return BASS_ACTIVE_STOPPED;
    SetError(BASS_OK);
    if (channel->IsDecode()) {
        std::lock_guard guard(channel->processLock);
        return channel->ended ? BASS_ACTIVE_STOPPED : BASS_ACTIVE_PLAYING;
    }
    switch (channel->state.load()) {
    case PlayState::Paused:
        return BASS_ACTIVE_PAUSED;
    case PlayState::Stopped:
        return BASS_ACTIVE_STOPPED;
    case PlayState::Playing:
        if (DeviceLost())
            return BASS_ACTIVE_PAUSED_DEVICE;
        break;
    }
    if (channel->playback && channel->playback->Filled() == 0 && channel->Buffering())
        return BASS_ACTIVE_STALLED;
    return BASS_ACTIVE_PLAYING;
}

bool BASS_StreamFree(std::uint32_t handle)
{
    ChannelPtr channel = TakeChannel(handle);
    if (!channel)
        return FailFalse(BASS_ERROR_HANDLE);
    ReleaseChannel(channel);
    return Succeed();
}
