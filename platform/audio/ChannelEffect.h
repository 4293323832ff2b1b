#pragma once
// The effects that BASS_ChannelSetFX puts into a channel's chain. Each effect type registers a
// factory under its type number; BASS_ChannelSetFX fails with BASS_ERROR_ILLTYPE for a type that
// nobody registered.
#include <cstdint>
#include <memory>

namespace audio {

struct ChannelFormat {
    std::uint32_t freq;
    std::uint32_t chans;
    bool isFloat; // else 16-bit signed samples
};

// Runs on the thread that processes the channel (the update thread, or the caller of
// BASS_ChannelGetData); parameter calls come from other threads while the chain is held, so an
// effect needs no lock of its own. Process must not allocate or block.
class ChannelEffect {
public:
    virtual ~ChannelEffect() = default;
    virtual void Process(void* buffer, std::uint32_t bytes) = 0;
    virtual bool SetParameters(const void* params) = 0;
    virtual bool GetParameters(void* params) const = 0;
};

using ChannelEffectFactory = std::unique_ptr<ChannelEffect> (*)(const ChannelFormat& format);

// Registration is meant for start-up, before any stream exists.
void RegisterChannelEffectType(std::uint32_t type, ChannelEffectFactory factory);
std::unique_ptr<ChannelEffect> CreateChannelEffect(std::uint32_t type, const ChannelFormat& format);

} // namespace audio
