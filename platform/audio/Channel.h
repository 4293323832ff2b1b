#pragma once
// What every kind of channel shares: its fixed format, the processing lock, the DSP/effect chain,
// syncs, attributes, tags and, for channels that play, the playback buffer.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/AudioLibrary.h"
#include "platform/audio/CallbackList.h"
#include "platform/audio/ChannelEffect.h"

namespace audio {

class PlaybackBuffer;

inline constexpr std::uint64_t UnknownLength = ~std::uint64_t{0};
// The longest length a channel reports: headers can claim far more (a FLAC STREAMINFO, an Ogg
// granule), which would overflow callers' time texts and the byte count itself.
inline constexpr std::uint64_t MaxLengthSeconds = 0x7FFFFFFF;

struct ChainEntry {
    std::uint32_t handle = 0;
    int priority = 0;
    DSPPROC* proc = nullptr;                // a DSP callback, or
    void* user = nullptr;
    std::unique_ptr<ChannelEffect> effect;  // an effect
    bool removed = false;
    // A crossfade under way (ChainFade.h), guarded like the entry: fadeDone of fadeFrames run.
    std::uint32_t fadeFrames = 0;
    std::uint32_t fadeDone = 0;
    bool fadingOut = false;
    std::vector<float> dry; // the sound before the entry, over the fade
};

struct SyncEntry {
    std::uint32_t handle = 0;
    int priority = 0; // unused; syncs fire in the order they were set
    std::uint32_t type = 0;
    SYNCPROC* proc = nullptr;
    void* user = nullptr;
    bool removed = false;
};

enum class PlayState : int { Stopped, Playing, Paused };

class Channel {
public:
    Channel(std::uint32_t freq, std::uint32_t chans, std::uint32_t flags);
    virtual ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // Fixed at creation.
    std::uint32_t handle = 0;
    const std::uint32_t freq;
    const std::uint32_t chans;
    const std::uint32_t flags;
    bool IsDecode() const { return (flags & BASS_STREAM_DECODE) != 0; }
    bool IsFloat() const { return (flags & BASS_SAMPLE_FLOAT) != 0; }
    std::uint32_t BytesPerFrame() const { return chans * (IsFloat() ? 4 : 2); }
    ChannelFormat Format() const { return {freq, chans, IsFloat()}; }

    // What each kind implements. All are called with processLock held. ReadSource fills up to
    // frames interleaved floats and returns how many; fewer than asked means the end (ended set)
    // or, for URL streams, a stall.
    virtual std::size_t ReadSource(float* out, std::size_t frames, bool& ended) = 0;
    virtual std::uint64_t LengthFrames() { return UnknownLength; }
    // The source frame that the next ReadSource returns first.
    virtual std::uint64_t PositionFrames() = 0;
    virtual bool SeekFrames(std::uint64_t frame, bool flush);
    // Kind-specific attributes; false with the error set when the kind has no such attribute.
    virtual bool GetKindAttribute(std::uint32_t attrib, float& value);
    virtual bool SetKindAttribute(std::uint32_t attrib, float value);
    // Called without processLock, for what never changes once the channel is made (a file's
    // length and bit rate), so that asking does not wait for a refill that holds the lock; false
    // when the kind must be asked under the lock.
    virtual bool FixedLength(std::uint64_t&) { return false; }
    virtual bool FixedAttribute(std::uint32_t, float&) { return false; }
    // The tag block of a kind, valid until the channel goes; null when there is none. By default
    // each kind is read once (ReadTags) and kept. Tempo streams answer with their source's.
    virtual const char* GetTags(std::uint32_t kind);
    virtual std::optional<std::string> ReadTags(std::uint32_t kind);
    // True while a URL stream waits for data (pre-buffering).
    virtual bool Buffering() { return false; }
    // Called once when the channel is freed; when it is freed inside an update pass, after the
    // pass.
    virtual void Released() {}

    // Reads through the chain: source frames, converted to 16-bit when the channel is not float,
    // then every DSP and effect. Returns the frames written to out (in the channel's sample
    // format). processLock held. Fires END on decode channels when the end is reached.
    std::size_t Produce(void* out, std::size_t frames);

    // Serialises reading, seeking and chain runs between the update thread (or the caller of
    // BASS_ChannelGetData) and calls from other threads. Recursive, so that a DSP or sync that
    // asks its own channel for its length or an attribute does not deadlock.
    std::recursive_mutex processLock;
    bool ended = false;    // guarded by processLock: the source gave its last frame
    std::vector<std::int16_t> intScratch; // guarded by processLock: 16-bit frames read as floats
    bool endFired = false; // guarded by processLock

    CallbackList<ChainEntry> chain;
    CallbackList<SyncEntry> syncs;
    void FireSyncs(std::uint32_t type, std::uint32_t data);

    std::atomic<PlayState> state{PlayState::Stopped};
    std::atomic<bool> freed{false};
    std::atomic<float> volume{1.0f};       // BASS_ATTRIB_VOL as set
    std::atomic<float> playbackFreq;       // BASS_ATTRIB_FREQ, Hz
    std::atomic<float> bufferSeconds{0};   // BASS_ATTRIB_BUFFER, 0 = BASS_CONFIG_BUFFER
    float mixerGain = 1.0f;                // mixer thread only: the gain of the last mixed block

    // Created at the first play; the update thread writes it, the mixer reads it.
    std::unique_ptr<PlaybackBuffer> playback;
    // Guarded by the mix lock of the device (DeviceState.h): after END the channel plays out
    // what it buffered (its tail); a channel started during a tail follows it.
    bool tailPlaying = false;
    bool startsAfterTail = false;

private:
    std::vector<float> scratch_;             // guarded by processLock: float frames for 16-bit
    std::mutex tagLock_;
    std::map<std::uint32_t, std::optional<std::string>> tags_; // guarded by tagLock_
};

using ChannelPtr = std::shared_ptr<Channel>;

// The gain of a volume attribute: on the log curve (BASS_CONFIG_CURVE_VOL) 0..1 spans 50 dB, else
// it is linear; above 1 it amplifies linearly either way.
float VolumeGain(float volume);

// Handles come from one counter for channels, syncs, DSPs, effects, fonts and plug-ins, so that
// none is ever reused within a run.
std::uint32_t NewHandle();

// The table of live channels. Lookups and changes are short and take the table's lock.
std::uint32_t AddChannel(ChannelPtr channel);
ChannelPtr FindChannel(std::uint32_t handle); // sets BASS_ERROR_HANDLE when missing
ChannelPtr TakeChannel(std::uint32_t handle); // removes it from the table
std::vector<ChannelPtr> TakeAllChannels();
// The channel that holds a sync, DSP or effect handle.
void SetOwner(std::uint32_t object, std::uint32_t channel);
std::uint32_t OwnerOf(std::uint32_t object);
void ForgetOwner(std::uint32_t object);

// Frees one channel: out of the table, off the device, chain and syncs cleared; waits until the
// update thread no longer uses it (unless called on the update thread itself).
void ReleaseChannel(const ChannelPtr& channel);

} // namespace audio
