// Set-up and the output device: device list, BASS_Init and BASS_Free, and what calls the mixer
// for output: SDL, or the silent clock of device 0.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/audio/DeviceState.h"
#include "platform/audio/LastError.h"
#include "platform/audio/PulseServerInfo.h"
#include "platform/audio/UrlOpen.h"

namespace audio {
namespace {

std::mutex deviceLock;
std::shared_ptr<Device> current; // guarded by deviceLock
std::atomic<std::uint32_t> currentRate{0};

std::mutex namesLock;
std::deque<std::string> deviceNames; // guarded by namesLock; entries never move or go

const char* InternName(const std::string& name)
{
    std::lock_guard guard(namesLock);
    for (const std::string& known : deviceNames) {
        if (known == name)
            return known.c_str();
    }
    return deviceNames.emplace_back(name).c_str();
}

// SDL asks for this many frames per callback. The sound server's buffer is as long: long enough
// that it wakes the output thread rarely (a shorter buffer cost most of the program's CPU while
// playing), short enough that pausing is heard promptly.
constexpr Uint16 OutputBlockFrames = 4096;

void SdlCallback(void* user, Uint8* stream, int bytes)
{
    AwaitFirstSound(*static_cast<Device*>(user));
    Mix(*static_cast<Device*>(user), reinterpret_cast<float*>(stream),
        static_cast<std::size_t>(bytes) / (2 * sizeof(float)));
}

// Device 0 while its output runs: the mixer runs on a clock and its output is dropped.
void RunClockWhileRunning(Device& device, std::vector<float>& out)
{
    auto start = std::chrono::steady_clock::now();
    std::uint64_t mixed = 0;
    while (!device.quit && device.outputRunning) {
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

// At rest the clock waits for the output to start.
void RunSilentClock(Device& device)
{
    std::vector<float> out(4096 * 2);
    while (!device.quit) {
        {
            std::unique_lock lock(device.outputLock);
            device.outputChanged.wait(lock, [&] { return device.outputRunning || device.quit; });
        }
        RunClockWhileRunning(device, out);
    }
}

// The SDL device, paused; 0 when it cannot be opened.
SDL_AudioDeviceID OpenSdlDevice(Device& device)
{
    if (!EnsureSdlAudio())
        return 0;
    const char* name = nullptr;
    if (device.number >= 2) {
        name = SDL_GetAudioDeviceName(device.number - 2, 0);
        if (!name)
            return 0;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(device.rate);
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = OutputBlockFrames;
    want.callback = SdlCallback;
    want.userdata = &device;
    SDL_AudioSpec have{};
    return SDL_OpenAudioDevice(name, 0, &want, &have, 0);
}

// A frozen sound server holds SDL's output thread, and closing the output waits for that thread:
// the device is let go after this long all the same, and what is left ends on a thread of its
// own, which keeps the device until then.
constexpr auto StopWaitsAtMost = std::chrono::seconds(1);

void StopDevice(const std::shared_ptr<Device>& device)
{
    device->quit = true;
    WakeUpdateThread(*device);
    auto stopped = std::make_shared<std::promise<void>>();
    std::future<void> done = stopped->get_future();
    // The output closes once the update thread, which may be opening it, has ended.
    std::thread([device, stopped] {
        {
            std::lock_guard guard(device->outputLock);
            device->outputChanged.notify_all(); // device 0's clock sees quit
        }
        if (device->clockThread.joinable())
            device->clockThread.join();
        if (device->updateThread.joinable())
            device->updateThread.join();
        SDL_AudioDeviceID output = 0;
        {
            std::lock_guard guard(device->outputLock);
            output = StopOutputLocked(*device);
        }
        CloseOutput(*device, output);
        stopped->set_value();
    }).detach();
    done.wait_for(StopWaitsAtMost);
}

} // namespace

bool EnsureSdlAudio()
{
    static const bool ready = [] {
        GuardPulseServerInfo();
        return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }();
    return ready;
}

std::shared_ptr<Device> CurrentDevice()
{
    std::lock_guard guard(deviceLock);
    return current;
}

bool StartOutput(Device& device)
{
    if (device.outputRunning)
        return true;
    SDL_AudioDeviceID output = 0;
    if (device.number != 0) {
        // A device that cannot open (its sound server is gone) is lost until it opens again.
        output = OpenSdlDevice(device);
        device.lost = output == 0;
        if (device.lost)
            return false;
        device.awaitingSound = true;
        SDL_PauseAudioDevice(output, 0);
    }
    std::lock_guard guard(device.outputLock);
    device.sdl = output;
    device.outputRunning = true;
    device.outputChanged.notify_all();
    return true;
}

// Asked each time, not only when the output rests: the update thread may be letting it rest
// just now.
void RequestOutput(Device& device)
{
    device.outputWanted = true;
    WakeUpdateThread(device);
}

SDL_AudioDeviceID StopOutputLocked(Device& device)
{
    const SDL_AudioDeviceID output = device.sdl;
    device.sdl = 0;
    device.outputRunning = false;
    device.outputChanged.notify_all();
    return output;
}

void CloseOutput(Device& device, SDL_AudioDeviceID output)
{
    if (output == 0)
        return;
    // SDL closes the device with the callback's lock held, so a waiting callback goes on first.
    ReleaseFirstSound(device);
    SDL_CloseAudioDevice(output);
}

// SDL goes on calling a disconnected device's callback at its pace, into a buffer nobody hears:
// only the device's status tells.
bool CloseLostOutput(Device& device)
{
    SDL_AudioDeviceID output = 0;
    {
        std::lock_guard guard(device.outputLock);
        if (!device.outputRunning || device.sdl == 0 || SDL_GetAudioDeviceStatus(device.sdl) != SDL_AUDIO_STOPPED)
            return false;
        output = StopOutputLocked(device);
        device.lost = true;
    }
    CloseOutput(device, output);
    return true;
}

bool OutputDeviceOpens(int number)
{
    if (number == -1)
        number = 1;
    BASS_DEVICEINFO info{};
    if (number < 0 || !BASS_GetDeviceInfo(static_cast<std::uint32_t>(number), &info))
        return false;
    // A device that plays says nothing of another, and some of SDL's drivers open one device at
    // a time: only a lost one (or none) leaves room for the try.
    std::shared_ptr<Device> inUse = CurrentDevice();
    if (number == 0 || (inUse && !inUse->lost))
        return true;
    Device trial; // left paused, so its callback never runs
    trial.number = number;
    trial.rate = currentRate ? currentRate.load() : trial.rate;
    const SDL_AudioDeviceID output = OpenSdlDevice(trial);
    if (output != 0)
        SDL_CloseAudioDevice(output);
    return output != 0;
}

bool DeviceReady()
{
    return CurrentDevice() != nullptr;
}

bool DeviceLost()
{
    std::shared_ptr<Device> device = CurrentDevice();
    return device && device->lost;
}

std::uint32_t DeviceRate()
{
    return currentRate;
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
    // What the caller leaves open at exit is freed before the layer's own state goes: a device
    // destroyed with its threads running, or a tempo stream destroyed with the channel table,
    // would abort the process.
    static const bool freedAtExit = std::atexit([] { BASS_Free(); }) == 0;
    (void)freedAtExit;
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
    // Started now, so that the first play finds it running; it rests once nothing has played
    // for a moment.
    if (!StartOutput(*device))
        return FailFalse(BASS_ERROR_DEVICE);
    device->tail.assign(TailCapacity(device->rate) * 2, 0.0f);
    currentRate = device->rate;
    Device& d = *device;
    d.updateThread = std::thread([&d] { RunUpdateThread(d); });
    if (number == 0)
        d.clockThread = std::thread([&d] { RunSilentClock(d); });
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
    StopDevice(device);
    {
        std::lock_guard guard(device->mixLock);
        device->mixList.clear();
    }
    for (const ChannelPtr& channel : TakeAllChannels())
        ReleaseChannel(channel);
    DropKeptUrl();
    currentRate = 0;
    return Succeed();
}
