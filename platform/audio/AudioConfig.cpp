/*
 * Holds the audio settings in one static AudioConfig reached through Config(), together with the
 * URL-stream user agent, which has its own mutex. BASS_SetConfig clamps each numeric option into
 * its range before storing it, and any unknown option fails with BASS_ERROR_ILLTYPE.
 * BASS_SetConfigPtr accepts only the agent option, copying the given text under the lock.
 */
#include "platform/audio/AudioConfig.h"

#include <algorithm>
#include <mutex>

#include "platform/audio/AudioLibrary.h"
#include "platform/audio/LastError.h"

namespace audio {
namespace {

std::mutex agentLock;
std::string agent = "Larkspindle/1.0"; // guarded by agentLock

} // namespace

AudioConfig& Config()
{
    static AudioConfig config;
    return config;
}

std::string NetAgent()
{
    std::lock_guard lock(agentLock);
    return agent;
}

} // namespace audio

using namespace audio;

bool BASS_SetConfig(std::uint32_t option, std::uint32_t value)
{
    AudioConfig& config = Config();
    switch (option) {
    case BASS_CONFIG_BUFFER:
        // Example: a request for 8000 is stored as MaxPlaybackBufferMs (5000), and a request for 3
        // is stored as 10.
        config.bufferMs = std::clamp<std::uint32_t>(value, 10, MaxPlaybackBufferMs);
        break;
    case BASS_CONFIG_UPDATEPERIOD:
        config.updatePeriodMs = std::clamp<std::uint32_t>(value, 5, 500);
        break;
    case BASS_CONFIG_CURVE_VOL:
        config.logVolumeCurve = value != 0;
        break;
    case BASS_CONFIG_NET_TIMEOUT:
        // A zero timeout becomes 1, so the stored value is never zero.
        config.netTimeoutMs = std::max<std::uint32_t>(value, 1);
        break;
    case BASS_CONFIG_NET_BUFFER:
        config.netBufferMs = std::clamp<std::uint32_t>(value, 100, 60000);
        break;
    case BASS_CONFIG_NET_PREBUF:
        config.netPrebufPercent = std::min<std::uint32_t>(value, 100);
        break;
    case BASS_CONFIG_MIDI_VOICES:
        config.midiVoices = std::clamp<std::uint32_t>(value, 1, 1000);
        break;
    default:
        return FailFalse(BASS_ERROR_ILLTYPE);
    }
    return Succeed();
}

bool BASS_SetConfigPtr(std::uint32_t option, const void* value)
{
    if (option != BASS_CONFIG_NET_AGENT)
        return FailFalse(BASS_ERROR_ILLTYPE);
    std::lock_guard lock(agentLock);
    // A null pointer sets an empty agent; otherwise the text is copied into the string while the
    // lock is held.
    agent = value ? static_cast<const char*>(value) : "";
    return Succeed();
}
