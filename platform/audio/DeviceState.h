#pragma once
// The initialised output device as its set-up (AudioDevices.cpp), its update thread and its mixer
// (DeviceUpdate.cpp) share it.
#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/Channel.h"

namespace audio {

struct Device {
    int number = 0;
    std::uint32_t rate = 44100;
    SDL_AudioDeviceID sdl = 0;
    std::thread updateThread;
    std::thread clockThread; // device 0 only
    std::atomic<bool> quit{false};

    // The output runs while anything sounds and for a moment after; at rest the SDL device is
    // closed, so no stream runs at the sound server, and device 0's clock waits. After BASS_Init
    // only the update thread opens it, asked by outputWanted. Opening and closing wait on the
    // sound server, which may hang: nobody holds the lock across them, and whoever takes sdl
    // (set to 0) closes it. The lock is taken before mixLock, never after.
    std::mutex outputLock;
    std::condition_variable outputChanged;
    std::atomic<bool> outputRunning{false};
    std::atomic<bool> outputWanted{false};
    // The SDL output went away under it (the sound server ended) or could not start again: the
    // channels' positions hold while the update thread opens it again now and then.
    std::atomic<bool> lost{false};

    // Set when the SDL output starts: its first callback waits until something has sound to mix,
    // so that the sound server's buffer does not fill with silence ahead of the first sound.
    // Cleared by the update thread once there is sound, or when the output stops.
    std::atomic<bool> awaitingSound{false};
    std::mutex wakeLock;
    std::condition_variable soundReady; // with wakeLock: awaitingSound was cleared
    std::condition_variable wake;
    bool wakeRequested = false; // guarded by wakeLock

    // Guards the list and the tail fields of the channels on it; the mixer holds it while it
    // mixes.
    std::mutex mixLock;
    std::vector<ChannelPtr> mixList; // guarded by mixLock
    // Guarded by mixLock: what channels stopped or freed during their tail left to hear (stereo
    // frames at the device rate, TailCapacity of them), from tailAt to tailEnd.
    std::vector<float> tail;
    std::size_t tailAt = 0;
    std::size_t tailEnd = 0;

    // Held by the update thread for a whole pass, so that a channel taken off the mix list can
    // wait until the pass that may still use it has ended.
    std::mutex passLock;
    std::vector<ChannelPtr> snapshot; // update thread only
    std::vector<ChannelPtr> released; // update thread only: freed during a pass, released after it
    std::vector<ChannelPtr> retired;  // update thread only: off the mix list during a pass, dropped after it
    std::vector<float> native;        // update thread only: one block as the chain gives it
    std::vector<float> floats;        // update thread only: that block as floats
};

// The mixer, called by SDL's callback or device 0's clock: every playing channel's buffer,
// added into out (stereo floats).
void Mix(Device& device, float* out, std::size_t frames);
void RunUpdateThread(Device& device);
// The frames a device's tail can hold: a whole END lead with room to spare.
std::size_t TailCapacity(std::uint32_t rate);
void WakeUpdateThread(Device& device);
// The SDL callback, before it mixes: waits while the output awaits its first sound.
void AwaitFirstSound(Device& device);
// Lets a callback waiting in AwaitFirstSound go on.
void ReleaseFirstSound(Device& device);
// The device, for the channel code; null when none is initialised.
std::shared_ptr<Device> CurrentDevice();
// Starts the output when it rests: false when the SDL device cannot be opened, which leaves the
// device lost. Only BASS_Init, before the update thread runs, and the update thread call it.
bool StartOutput(Device& device);
// Any thread: the update thread starts the output soon, unless it runs; never waits for it.
void RequestOutput(Device& device);
// outputLock held: the output rests; the SDL device it had, for CloseOutput once the lock is let go.
SDL_AudioDeviceID StopOutputLocked(Device& device);
// Closes what StopOutputLocked returned. May wait as long as the sound server does not answer.
void CloseOutput(Device& device, SDL_AudioDeviceID output);
// A running output whose SDL device stopped by itself (its sound server ended) rests and is
// lost; true then.
bool CloseLostOutput(Device& device);

} // namespace audio
