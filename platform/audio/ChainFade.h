#pragma once
// Switching a DSP callback or an effect on or off while its channel plays crossfades between the
// sound without it and the sound with it over a few milliseconds, so that the switch does not
// click. The channel's update pass runs the fade; whoever removes the entry waits for it.
#include <cstddef>
#include <cstdint>

#include "platform/audio/Channel.h"

namespace audio {

// True when a switch on this channel is heard as it happens: a playing channel that is not a
// decode channel.
bool SwitchIsHeard(Channel& channel);

// Caller's thread, before the entry is added or while the chain is held: the next update pass
// fades the entry in (out = false) or out. Allocates the dry copy the fade needs, so that the
// pass does not.
void StartChainFade(ChainEntry& entry, const ChannelFormat& format, bool out);

// Update pass: runs the entry over frames of buffer (the channel's sample format). While a fade
// is under way its frames are mixed with the dry sound; once a fade out is done the entry no
// longer runs and is marked removed.
void RunChainEntry(ChainEntry& entry, std::uint32_t channel, void* buffer, std::size_t frames,
    const ChannelFormat& format);

// Marks the entry to fade out and waits until the pass has taken it away; false when it was not
// in the chain, or the fade did not end in time (the channel stopped meanwhile, say).
bool FadeOutAndWait(Channel& channel, std::uint32_t entry);

} // namespace audio
