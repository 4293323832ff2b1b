// Streams whose samples come from the caller's stream procedure, called on the update thread.
#include <vector>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/audio/Channel.h"
#include "platform/audio/LastError.h"

namespace audio {
namespace {

class UserStream final : public Channel {
public:
    UserStream(std::uint32_t freq, std::uint32_t chans, std::uint32_t flags, STREAMPROC* proc, void* user)
        : Channel(freq, chans, flags), proc_(proc), user_(user)
    {
    }

    std::size_t ReadSource(float* out, std::size_t frames, bool& ended) override
    {
        std::uint32_t result;
        std::size_t got;
        if (IsFloat()) {
            result = proc_(handle, out, static_cast<std::uint32_t>(frames * chans * 4), user_);
            got = std::min<std::size_t>((result & ~BASS_STREAMPROC_END) / (chans * 4), frames);
        } else {
            ints_.resize(frames * chans); // grows once to the largest block
            result = proc_(handle, ints_.data(), static_cast<std::uint32_t>(frames * chans * 2), user_);
            got = std::min<std::size_t>((result & ~BASS_STREAMPROC_END) / (chans * 2), frames);
            for (std::size_t i = 0; i < got * chans; ++i)
                out[i] = ints_[i] / 32768.0f;
        }
        if (result & BASS_STREAMPROC_END)
            ended = true;
        produced_ += got;
        return got;
    }

    std::uint64_t PositionFrames() override { return produced_; }

    // Only the procedure knows what lies behind a position, so the start is the only one that
    // can be set: it drops what is buffered for playback, and the procedure fills from there.
    bool SeekFrames(std::uint64_t frame, bool) override
    {
        if (frame != 0)
            return FailFalse(BASS_ERROR_NOTAVAIL);
        produced_ = 0;
        return true;
    }

private:
    STREAMPROC* proc_;
    void* user_;
    std::uint64_t produced_ = 0;     // guarded by processLock
    std::vector<std::int16_t> ints_; // guarded by processLock
};

} // namespace
} // namespace audio

using namespace audio;

std::uint32_t BASS_StreamCreate(std::uint32_t freq, std::uint32_t chans, std::uint32_t flags,
    STREAMPROC* proc, void* user)
{
    if (!DeviceReady())
        return Fail(BASS_ERROR_INIT);
    if (flags & BASS_SAMPLE_8BITS)
        return Fail(BASS_ERROR_FORMAT);
    if (!proc || freq == 0 || chans == 0 || chans > 32)
        return Fail(BASS_ERROR_ILLPARAM);
    std::uint32_t handle = AddChannel(std::make_shared<UserStream>(freq, chans, flags, proc, user));
    SetError(BASS_OK);
    return handle;
}
