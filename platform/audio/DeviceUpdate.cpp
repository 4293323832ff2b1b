// The update thread that fills the buffers of playing channels, and the mixer that plays them.
//
// An item's END fires up to EndLeadMs before its last frame is heard, and what it has buffered
// then plays out (its tail): the channel plays on to its last frame and stops then, and when it
// is stopped or freed first, the device plays the rest. A channel that starts while a tail plays
// follows it sample for sample. So the next item of a playlist, started from the END sync,
// leaves no gap. Seeks keep the old audio playing until the new is buffered, and
// the mixer wakes the update thread whenever a buffer runs low, so neither waits for the next
// update period.
//
// With nothing to hear the update thread sleeps until woken, and once the output has been
// silent for OutputRestMs it rests (no stream at the sound server); the next play starts it.
// An output that the sound server dropped (or that cannot start) is lost: nothing is mixed, so
// positions hold, and it is opened again now and then while anything plays.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

#include "platform/audio/AudioConfig.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/DeviceState.h"
#include "platform/audio/PlaybackBuffer.h"

namespace audio {
namespace {

constexpr std::size_t FillBlockFrames = 2048;
constexpr std::size_t SnapshotSlots = 256;
constexpr std::uint32_t EndLeadMs = 500;
// A new or flushed buffer starts playing, and a seek's audio takes over, once this much of it is
// buffered, while the rest of the fill goes on behind it.
constexpr std::uint32_t StartMs = 100;
// Long enough for the sound server to play out what it was last given, and for a pause to be
// resumed without starting the output again.
constexpr auto OutputRestAfter = std::chrono::seconds(2);
// How often a lost output is tried again while something plays.
constexpr auto ReopenLostEvery = std::chrono::seconds(1);

thread_local bool isUpdateThread = false;
thread_local bool insidePass = false;

std::uint32_t TargetFrames(const Channel& channel, std::uint32_t rate)
{
    float seconds = channel.bufferSeconds;
    double ms = seconds > 0 ? seconds * 1000.0 : Config().bufferMs.load();
    ms = std::min<double>(ms, MaxPlaybackBufferMs);
    return static_cast<std::uint32_t>(ms * rate / 1000.0);
}

std::size_t MixChannel(Channel& channel, float* out, std::size_t frames, bool& wake)
{
    float gain = VolumeGain(channel.volume);
    bool woken = false;
    std::size_t n = channel.playback->MixInto(out, frames, channel.mixerGain, gain, woken);
    channel.mixerGain = gain;
    wake = wake || woken;
    return n;
}

// After the source's end the resampler's last frames go in, and END fires once no more than the
// lead is left to hear; the mixer wakes the update thread when the level gets there.
void FinishChannel(Device& device, Channel& channel, PlaybackBuffer& buffer, double sourceRate,
    std::uint32_t target)
{
    buffer.Finish(sourceRate, channel.PositionFrames());
    if (channel.endFired)
        return;
    std::uint32_t lead = std::min(target, EndLeadMs * device.rate / 1000);
    if (buffer.Filled() > lead) {
        buffer.WakeBelow(lead + 1);
        return;
    }
    channel.endFired = true;
    buffer.WakeBelow(1);
    {
        std::lock_guard guard(device.mixLock);
        channel.tailPlaying = true;
    }
    channel.FireSyncs(BASS_SYNC_END, 0);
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
        if (buffer->Filled() >= std::min(target, StartMs * device.rate / 1000))
            buffer->Commit();
    }
    buffer->Commit();
    if (channel.ended)
        FinishChannel(device, channel, *buffer, sourceRate, target);
    else
        buffer->WakeBelow(target / 2);
}

// A channel whose tail has been heard stops.
void RetireTails(Device& device)
{
    std::lock_guard guard(device.mixLock);
    for (const ChannelPtr& channel : device.mixList) {
        if (!channel->tailPlaying || channel->playback->Filled() > 0)
            continue;
        channel->tailPlaying = false;
        PlayState playing = PlayState::Playing;
        channel->state.compare_exchange_strong(playing, PlayState::Stopped);
    }
}

// The device's own tail, what channels stopped or freed during theirs left to hear; frames past
// tailEnd are kept at zero, so that tails added together just sum.
std::size_t MixDeviceTail(Device& device, float* out, std::size_t frames)
{
    std::size_t n = std::min(frames, device.tailEnd - device.tailAt);
    float* from = device.tail.data() + device.tailAt * 2;
    for (std::size_t i = 0; i < n * 2; ++i) {
        out[i] += from[i];
        from[i] = 0.0f;
    }
    device.tailAt += n;
    if (device.tailAt == device.tailEnd)
        device.tailAt = device.tailEnd = 0;
    return n;
}

// mixLock held: the channel's tail moves to the device's, at the channel's volume (the mixer may
// not have played any of it yet).
void KeepTail(Device& device, Channel& channel)
{
    channel.tailPlaying = false;
    if (device.tailAt > 0) {
        std::copy(device.tail.begin() + static_cast<std::ptrdiff_t>(device.tailAt * 2),
            device.tail.begin() + static_cast<std::ptrdiff_t>(device.tailEnd * 2), device.tail.begin());
        std::fill(device.tail.begin() + static_cast<std::ptrdiff_t>((device.tailEnd - device.tailAt) * 2),
            device.tail.begin() + static_cast<std::ptrdiff_t>(device.tailEnd * 2), 0.0f);
        device.tailEnd -= device.tailAt;
        device.tailAt = 0;
    }
    std::size_t kept = channel.playback->TakeRest(device.tail.data(), device.tail.size() / 2,
        VolumeGain(channel.volume));
    device.tailEnd = std::max(device.tailEnd, kept);
}

// outputLost: the output was lost since the last pass, which every channel on it hears.
void RunPass(Device& device, bool outputLost)
{
    std::lock_guard pass(device.passLock);
    insidePass = true;
    RetireTails(device);
    {
        std::lock_guard guard(device.mixLock);
        for (const ChannelPtr& channel : device.mixList) {
            if (device.snapshot.size() < SnapshotSlots)
                device.snapshot.push_back(channel);
        }
    }
    for (const ChannelPtr& channel : device.snapshot)
        FillChannel(device, *channel);
    if (outputLost) {
        for (const ChannelPtr& channel : device.snapshot)
            channel->FireSyncs(BASS_SYNC_DEV_FAIL, 0);
    }
    insidePass = false;
}

// Whether anything plays or is left to hear.
bool Sounding(Device& device)
{
    std::lock_guard guard(device.mixLock);
    return device.tailEnd > 0 || std::any_of(device.mixList.begin(), device.mixList.end(), [](const ChannelPtr& c) {
        PlayState state = c->state;
        return state == PlayState::Playing || (c->tailPlaying && state != PlayState::Paused);
    });
}

// The output rests unless something started meanwhile; false when it did.
bool RestWhenSilent(Device& device)
{
    SDL_AudioDeviceID output = 0;
    {
        std::lock_guard guard(device.outputLock);
        if (Sounding(device))
            return false;
        output = StopOutputLocked(device);
    }
    CloseOutput(device, output);
    return true;
}

// How long the update thread sleeps after a pass: an update period while anything sounds; once
// it has been silent long enough for the output to rest, until woken.
std::optional<std::chrono::steady_clock::duration> NextSleep(Device& device,
    std::chrono::steady_clock::time_point& lastSound)
{
    auto period = std::chrono::milliseconds(Config().updatePeriodMs.load());
    auto now = std::chrono::steady_clock::now();
    if (Sounding(device)) {
        lastSound = now;
        return period;
    }
    if (!device.outputRunning)
        return std::nullopt;
    if (now - lastSound < OutputRestAfter)
        return lastSound + OutputRestAfter - now;
    return RestWhenSilent(device) ? std::nullopt : std::optional(period);
}

// The output starts when a play asks for it, and a lost output is opened again now and then
// while anything plays; what plays goes on from where it was held. True when the output was
// found lost just now: the sound server went while the output rested.
bool StartWantedOutput(Device& device, std::chrono::steady_clock::time_point& lastTry)
{
    auto now = std::chrono::steady_clock::now();
    bool wanted = device.outputWanted.exchange(false) && !device.outputRunning;
    bool retry = device.lost && now - lastTry >= ReopenLostEvery && Sounding(device);
    if (!wanted && !retry)
        return false;
    lastTry = now;
    bool wasLost = device.lost;
    return !StartOutput(device) && !wasLost;
}

// Whether the mixer would hear anything now.
bool HasSoundToMix(Device& device)
{
    std::lock_guard guard(device.mixLock);
    return device.tailEnd > 0 || std::any_of(device.mixList.begin(), device.mixList.end(), [](const ChannelPtr& c) {
        PlayState state = c->state;
        bool mixed = c->tailPlaying ? state != PlayState::Paused : state == PlayState::Playing;
        return mixed && c->playback && c->playback->Audible();
    });
}

void ReleaseFirstSoundWhenHeard(Device& device)
{
    if (device.awaitingSound && HasSoundToMix(device))
        ReleaseFirstSound(device);
}

} // namespace

void AwaitFirstSound(Device& device)
{
    if (!device.awaitingSound)
        return;
    // Also looks for itself now and then, in case sound came without an update pass.
    std::unique_lock lock(device.wakeLock);
    while (device.awaitingSound && !device.quit) {
        lock.unlock();
        bool ready = HasSoundToMix(device);
        lock.lock();
        if (ready)
            break;
        device.soundReady.wait_for(lock, std::chrono::milliseconds(100));
    }
    device.awaitingSound = false;
}

void ReleaseFirstSound(Device& device)
{
    {
        std::lock_guard guard(device.wakeLock);
        device.awaitingSound = false;
    }
    device.soundReady.notify_all();
}

void Mix(Device& device, float* out, std::size_t frames)
{
    std::fill(out, out + frames * 2, 0.0f);
    bool wake = false;
    {
        std::lock_guard guard(device.mixLock);
        std::size_t tailEnd = MixDeviceTail(device, out, frames);
        bool tailsGoOn = device.tailEnd > 0;
        for (const ChannelPtr& channel : device.mixList) {
            if (!channel->tailPlaying || channel->state == PlayState::Paused)
                continue;
            std::size_t n = MixChannel(*channel, out, frames, wake);
            tailEnd = std::max(tailEnd, n);
            tailsGoOn = tailsGoOn || n == frames;
        }
        for (const ChannelPtr& channel : device.mixList) {
            if (channel->tailPlaying || channel->state != PlayState::Playing || !channel->playback)
                continue;
            std::size_t from = 0;
            if (channel->startsAfterTail) {
                if (tailsGoOn)
                    continue;
                from = tailEnd;
                channel->startsAfterTail = false;
            }
            MixChannel(*channel, out + from * 2, frames - from, wake);
        }
    }
    if (wake)
        WakeUpdateThread(device);
    for (std::size_t i = 0; i < frames * 2; ++i)
        out[i] = std::isfinite(out[i]) ? std::clamp(out[i], -1.0f, 1.0f) : 0.0f;
}

void WakeUpdateThread(Device& device)
{
    {
        std::lock_guard guard(device.wakeLock);
        device.wakeRequested = true;
    }
    device.wake.notify_all();
}

// Channels freed during a pass are let go after it: releasing a URL stream joins its network
// thread, which may itself wait for the pass (a META sync that stops a channel).
void RunUpdateThread(Device& device)
{
    isUpdateThread = true;
    device.snapshot.reserve(SnapshotSlots);
    device.released.reserve(SnapshotSlots);
    device.retired.reserve(SnapshotSlots);
    auto lastSound = std::chrono::steady_clock::now();
    auto lastReopen = lastSound;
    while (!device.quit) {
        bool foundLost = StartWantedOutput(device, lastReopen);
        RunPass(device, CloseLostOutput(device) || foundLost);
        ReleaseFirstSoundWhenHeard(device);
        device.snapshot.clear();
        for (const ChannelPtr& channel : device.released)
            channel->Released();
        device.released.clear();
        device.retired.clear();
        std::optional<std::chrono::steady_clock::duration> sleep = NextSleep(device, lastSound);
        std::unique_lock lock(device.wakeLock);
        auto woken = [&] { return device.wakeRequested || device.quit; };
        if (sleep)
            device.wake.wait_for(lock, *sleep, woken);
        else
            device.wake.wait(lock, woken);
        device.wakeRequested = false;
    }
}

bool OnUpdateThread()
{
    return isUpdateThread;
}

void WakeUpdateThread()
{
    if (std::shared_ptr<Device> device = CurrentDevice())
        WakeUpdateThread(*device);
}

bool ReleaseAfterPass(const ChannelPtr& channel)
{
    std::shared_ptr<Device> device = insidePass ? CurrentDevice() : nullptr;
    if (!device)
        return false;
    device->released.push_back(channel);
    return true;
}

bool AttachToDevice(const ChannelPtr& channel)
{
    std::shared_ptr<Device> device = CurrentDevice();
    if (!device)
        return false;
    {
        std::lock_guard guard(device->mixLock);
        if (std::find(device->mixList.begin(), device->mixList.end(), channel) == device->mixList.end()) {
            channel->startsAfterTail = device->tailEnd > 0 ||
                std::any_of(device->mixList.begin(), device->mixList.end(),
                    [](const ChannelPtr& c) { return c->tailPlaying && c->state != PlayState::Paused; });
            device->mixList.push_back(channel);
        }
    }
    RequestOutput(*device);
    return true;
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
        if ((*it)->tailPlaying)
            KeepTail(*device, **it);
        last = std::move(*it); // released here, not inside the mixer
        device->mixList.erase(it);
    }
    if (insidePass && last)
        device->retired.push_back(std::move(last));
    if (!isUpdateThread)
        std::lock_guard pass(device->passLock);
}

void LeaveTail(const Channel* channel)
{
    std::shared_ptr<Device> device = CurrentDevice();
    if (!device)
        return;
    std::lock_guard guard(device->mixLock);
    for (const ChannelPtr& c : device->mixList) {
        if (c.get() == channel)
            c->tailPlaying = false;
    }
}

std::size_t TailCapacity(std::uint32_t rate)
{
    return std::size_t{EndLeadMs} * rate / 1000 + 2 * FillBlockFrames * 4;
}

} // namespace audio
