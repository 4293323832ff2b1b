#pragma once
// The initialised output device as the channel code sees it: its rate, its mix list and its
// update thread.
#include <cstdint>

#include "platform/audio/Channel.h"

namespace audio {

bool DeviceReady();
std::uint32_t DeviceRate();

// Puts a channel on the mix list (once) and wakes the update thread to fill it.
void AttachToDevice(const ChannelPtr& channel);
// Takes a channel off the mix list; unless called on the update thread, returns only when the
// update thread has finished the pass that may still be using it.
void DetachFromDevice(const Channel* channel);
bool OnUpdateThread();

} // namespace audio
