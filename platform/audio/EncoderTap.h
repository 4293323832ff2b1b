#pragma once
// What freeing a channel tells its encoders. An encoder taps its channel as an entry of the
// channel's chain at EncoderTapPriority: after the effects, before DSPs set lower (the program's
// software volume) and before the volume attribute.
namespace audio {

class Channel;

inline constexpr int EncoderTapPriority = -1000;

// The channel is being freed: encoders started with BASS_ENCODE_AUTOFREE finish their files and
// go; the others stay, fed nothing, until they are stopped.
void EndEncoders(Channel& channel);

} // namespace audio
