// Set-up and the output device: device list, BASS_Init and BASS_Free, the update thread that
// fills the buffers of playing channels, and the mixer that SDL (or the silent clock of device 0)
// calls for output.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <thread>

#include "platform/audio/AudioConfig.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/audio/LastError.h"
#include "platform/audio/PlaybackBuffer.h"

namespace audio {
namespace {

constexpr std::size_t FillBlockFrames = 2048;
constexpr std::size_t SnapshotSlots = 256;

struct Device {
    int number = 0;
    std::uint32_t rate = 44100;
    SDL_AudioDeviceID sdl = 0;
    std::thread updateThread;
    std::thread clockThread; // device 0 only
    std::atomic<bool> quit{false};

    std::mutex wakeLock;
    std::condition_variable wake;
    bool wakeRequested = false; // guarded by wakeLock

    std::mutex mixLock;
    std::vector<ChannelPtr> mixList; // guarded by mixLock

    // Held by the update thread for a whole pass, so that a channel taken off the mix list can
    // wait until the pass that may still use it has ended.
    std::mutex passLock;
    std::vector<ChannelPtr> snapshot; // update thread only
    std::vector<float> native;        // update thread only: one block as the chain gives it
    std::vector<float> floats;        // update thread only: that block as floats
};

std::mutex deviceLock;
std::shared_ptr<Device> current; // guarded by deviceLock
std::atomic<std::uint32_t> currentRate{0};
thread_local bool isUpdateThread = false;

std::mutex namesLock;
std::deque<std::string> deviceNames; // guarded by namesLock; entries never move or go

std::shared_ptr<Device> CurrentDevice()
{
    std::lock_guard guard(deviceLock);
    return current;
}

bool EnsureSdlAudio()
{
    static bool ready = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    return ready;
}

const char* InternName(const std::string& name)
{
    std::lock_guard guard(namesLock);
    for (const std::string& known : deviceNames) {
        if (known == name)
            return known.c_str();
    }
    return deviceNames.emplace_back(name).c_str();
}

void Mix(Device& device, float* out, std::size_t frames)
{
    std::fill(out, out + frames * 2, 0.0f);
    {
        std::lock_guard guard(device.mixLock);
        for (const ChannelPtr& channel : device.mixList) {
            if (channel->state != PlayState::Playing || !channel->playback)
                continue;
            float gain = VolumeGain(channel->volume);
            channel->playback->MixInto(out, frames, channel->mixerGain, gain);
            channel->mixerGain = gain;
        }
    }
    for (std::size_t i = 0; i < frames * 2; ++i)
        out[i] = std::isfinite(out[i]) ? std::clamp(out[i], -1.0f, 1.0f) : 0.0f;
}

void SdlCallback(void* user, Uint8* stream, int bytes)
{
    Mix(*static_cast<Device*>(user), reinterpret_cast<float*>(stream),
        static_cast<std::size_t>(bytes) / (2 * sizeof(float)));
}

// Device 0: the mixer runs on a clock and its output is dropped.
void RunSilentClock(Device& device)
{
    std::vector<float> out(4096 * 2);
    auto start = std::chrono::steady_clock::now();
    std::uint64_t mixed = 0;
    while (!device.quit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        auto due = static_cast<std::uint64_t>(elapsed * device.rate);
        while (mixed < due) {
            std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(due - mixed, 4096));
            Mix(device, out.data(), n);
            mixed += n;
        }
    }
}

std::uint32_t TargetFrames(const Channel& channel, std::uint32_t rate)
{
    float seconds = channel.bufferSeconds;
    double ms = seconds > 0 ? seconds * 1000.0 : Config().bufferMs.load();
    ms = std::min<double>(ms, MaxPlaybackBufferMs);
    return static_cast<std::uint32_t>(ms * rate / 1000.0);
}

void FillChannel(Device& device, Channel& channel)
{
    std::lock_guard guard(channel.processLock);
    PlaybackBuffer* buffer = channel.playback.get();
    if (channel.freed || channel.state != PlayState::Playing || !buffer)
        return;
    std::size_t samples = FillBlockFrames * channel.chans;
    if (device.native.size() < samples) {
        device.native.resize(samples);
        device.floats.resize(samples);
    }
    std::uint32_t target = TargetFrames(channel, device.rate);
    double sourceRate = std::max(1.0f, channel.playbackFreq.load());
    while (!channel.ended && channel.state == PlayState::Playing) {
        std::uint32_t filled = buffer->Filled();
        if (filled >= target)
            break;
        std::size_t want = std::min(buffer->SourceFramesFor(target - filled, sourceRate), FillBlockFrames);
        std::size_t got = channel.Produce(device.native.data(), want);
        if (got == 0)
            break;
        const float* block = device.native.data();
        if (!channel.IsFloat()) {
            auto* ints = reinterpret_cast<const std::int16_t*>(device.native.data());
            for (std::size_t i = 0; i < got * channel.chans; ++i)
                device.floats[i] = ints[i] / 32768.0f;
            block = device.floats.data();
        }
        buffer->Write(block, got, sourceRate, channel.PositionFrames());
    }
    if (channel.ended && !channel.endFired && buffer->Filled() == 0) {
        channel.endFired = true;
        channel.state = PlayState::Stopped;
        channel.FireSyncs(BASS_SYNC_END, 0);
    }
}

void RunUpdateThread(Device& device)
{
    isUpdateThread = true;
    device.snapshot.reserve(SnapshotSlots);
    while (!device.quit) {
        {
            std::lock_guard pass(device.passLock);
            {
                std::lock_guard guard(device.mixLock);
                for (const ChannelPtr& channel : device.mixList) {
                    if (device.snapshot.size() < SnapshotSlots)
                        device.snapshot.push_back(channel);
                }
            }
            for (const ChannelPtr& channel : device.snapshot)
                FillChannel(device, *channel);
            device.snapshot.clear();
        }
        std::unique_lock lock(device.wakeLock);
        device.wake.wait_for(lock, std::chrono::milliseconds(Config().updatePeriodMs.load()),
            [&] { return device.wakeRequested || device.quit; });
        device.wakeRequested = false;
    }
}

bool OpenSdlDevice(Device& device)
{
    if (!EnsureSdlAudio())
        return false;
    const char* name = nullptr;
    if (device.number >= 2) {
        name = SDL_GetAudioDeviceName(device.number - 2, 0);
        if (!name)
            return false;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(device.rate);
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = SdlCallback;
    want.userdata = &device;
    SDL_AudioSpec have{};
    device.sdl = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
    return device.sdl != 0;
}

void StopDevice(Device& device)
{
    device.quit = true;
    {
        std::lock_guard guard(device.wakeLock);
        device.wakeRequested = true;
    }
    device.wake.notify_all();
    if (device.sdl)
        SDL_CloseAudioDevice(device.sdl);
    if (device.clockThread.joinable())
        device.clockThread.join();
    if (device.updateThread.joinable())
        device.updateThread.join();
}

} // namespace

bool DeviceReady()
{
    return CurrentDevice() != nullptr;
}

std::uint32_t DeviceRate()
{
    return currentRate;
}

bool OnUpdateThread()
{
    return isUpdateThread;
}

void AttachToDevice(const ChannelPtr& channel)
{
    std::shared_ptr<Device> device = CurrentDevice();
    if (!device)
        return;
    {
        std::lock_guard guard(device->mixLock);
        if (std::find(device->mixList.begin(), device->mixList.end(), channel) == device->mixList.end())
            device->mixList.push_back(channel);
    }
    {
        std::lock_guard guard(device->wakeLock);
        device->wakeRequested = true;
    }
    device->wake.notify_all();
}

void DetachFromDevice(const Channel* channel)
{
    std::shared_ptr<Device> device = CurrentDevice();
    if (!device)
        return;
    ChannelPtr last;
    {
        std::lock_guard guard(device->mixLock);
        auto it = std::find_if(device->mixList.begin(), device->mixList.end(),
            [&](const ChannelPtr& c) { return c.get() == channel; });
        if (it == device->mixList.end())
            return;
        last = std::move(*it); // released here, not inside the mixer
        device->mixList.erase(it);
    }
    if (!isUpdateThread)
        std::lock_guard pass(device->passLock);
}

} // namespace audio

using namespace audio;

bool BASS_GetDeviceInfo(std::uint32_t number, BASS_DEVICEINFO* info)
{
    if (!info)
        return FailFalse(BASS_ERROR_ILLPARAM);
    if (number == 0) {
        *info = {InternName("No sound"), BASS_DEVICE_ENABLED};
        return Succeed();
    }
    if (number == 1) {
        *info = {InternName("Default"), BASS_DEVICE_ENABLED | BASS_DEVICE_DEFAULT};
        return Succeed();
    }
    if (!EnsureSdlAudio())
        return FailFalse(BASS_ERROR_DEVICE);
    int index = static_cast<int>(number) - 2;
    if (index >= SDL_GetNumAudioDevices(0))
        return FailFalse(BASS_ERROR_DEVICE);
    const char* name = SDL_GetAudioDeviceName(index, 0);
    if (!name)
        return FailFalse(BASS_ERROR_DEVICE);
    *info = {InternName(name), BASS_DEVICE_ENABLED};
    return Succeed();
}

bool BASS_Init(int number, std::uint32_t freq, std::uint32_t, void*, const void*)
{
    if (CurrentDevice())
        return FailFalse(BASS_ERROR_ALREADY);
    if (number == -1)
        number = 1;
    BASS_DEVICEINFO info{};
    if (number < 0 || !BASS_GetDeviceInfo(static_cast<std::uint32_t>(number), &info))
        return FailFalse(BASS_ERROR_DEVICE);
    auto device = std::make_shared<Device>();
    device->number = number;
    device->rate = freq ? freq : 44100;
    if (number != 0 && !OpenSdlDevice(*device))
        return FailFalse(BASS_ERROR_DEVICE);
    currentRate = device->rate;
    Device& d = *device;
    d.updateThread = std::thread([&d] { RunUpdateThread(d); });
    if (number == 0)
        d.clockThread = std::thread([&d] { RunSilentClock(d); });
    else
        SDL_PauseAudioDevice(d.sdl, 0);
    {
        std::lock_guard guard(deviceLock);
        current = std::move(device);
    }
    return Succeed();
}

bool BASS_Free()
{
    std::shared_ptr<Device> device;
    {
        std::lock_guard guard(deviceLock);
        device = std::move(current);
    }
    if (!device)
        return FailFalse(BASS_ERROR_INIT);
    StopDevice(*device);
    {
        std::lock_guard guard(device->mixLock);
        device->mixList.clear();
    }
    for (const ChannelPtr& channel : TakeAllChannels())
        ReleaseChannel(channel);
    currentRate = 0;
    return Succeed();
}
