#pragma once
// The hook between a channel and the encoders that record it: each channel keeps a list of taps,
// fed on the thread that processes the channel after its DSP chain and before volume.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace audio {

class Channel;
class Encoder;

struct EncoderTap {
    std::uint32_t handle = 0; // the encoder's handle
    int priority = 0;         // unused; taps run in the order they were set
    std::shared_ptr<Encoder> encoder;
    bool removed = false;
};

// Processing thread, processLock held: hands frames (in the channel's sample format) to every
// encoder of the channel. Never blocks and never allocates.
void FeedEncoders(Channel& channel, const void* samples, std::size_t frames);
// The channel is being freed: encoders started with BASS_ENCODE_AUTOFREE finish their files and
// go; the others stay, fed nothing, until they are stopped.
void EndEncoders(Channel& channel);

} // namespace audio
