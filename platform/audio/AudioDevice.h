#pragma once
// The initialised output device as the channel code sees it: its rate, its mix list and its
// update thread.
#include <cstdint>

#include "platform/audio/Channel.h"

namespace audio {

// SDL's audio subsystem, started at the first call from any thread (a call while another thread
// starts it waits for that start) and kept; false when it cannot start.
bool EnsureSdlAudio();

bool DeviceReady();
// Whether the output device of this number (as BASS_Init takes it, -1 the default) may open now:
// not when it went, nor, while the device in use is lost, when a try to open it fails (the sound
// server is gone). User-interface thread; waits for the sound server as an open does.
bool OutputDeviceOpens(int number);
// The output device went away (see DeviceState.h) and has not come back yet.
bool DeviceLost();
std::uint32_t DeviceRate();

// Puts a channel on the mix list (once) and wakes the update thread to fill it and to start the
// output if it rests, without waiting for the sound server; an output that cannot start (its
// sound server is gone) is lost, and the channel waits for it. False when no device is
// initialised. A channel put there while a tail plays (see DeviceUpdate.cpp) starts right after
// that tail.
bool AttachToDevice(const ChannelPtr& channel);
// Takes a channel off the mix list, the device keeping the rest of its tail when it has one;
// unless called on the update thread, returns only when the update thread has finished the pass
// that may still be using it.
void DetachFromDevice(const Channel* channel);
// A seek or restart of a channel whose tail plays makes it an ordinary playing channel again.
void LeaveTail(const Channel* channel);
bool OnUpdateThread();
// Makes the update thread fill buffers now rather than at its next period.
void WakeUpdateThread();
// Inside an update pass: keeps a freed channel until the pass has ended and calls its Released
// then; false (nothing done) anywhere else.
bool ReleaseAfterPass(const ChannelPtr& channel);

} // namespace audio
