#pragma once
// Settings made with BASS_SetConfig and BASS_SetConfigPtr. They may change while streams play, so
// every value is atomic and read afresh where it is used.
#include <atomic>
#include <cstdint>
#include <string>

namespace audio {

struct AudioConfig {
    std::atomic<std::uint32_t> bufferMs{500};
    std::atomic<std::uint32_t> updatePeriodMs{100};
    std::atomic<bool> logVolumeCurve{false};
    std::atomic<std::uint32_t> netTimeoutMs{5000};
    std::atomic<std::uint32_t> netBufferMs{5000};
    std::atomic<std::uint32_t> netPrebufPercent{75};
    std::atomic<std::uint32_t> midiVoices{128};
};

AudioConfig& Config();

// The user agent of URL streams; copied under its own lock, since it is a string.
std::string NetAgent();

// The longest playback buffer a channel can hold; BASS_CONFIG_BUFFER and BASS_ATTRIB_BUFFER are
// limited to it so that the update thread never grows a buffer.
inline constexpr std::uint32_t MaxPlaybackBufferMs = 5000;

} // namespace audio
