#pragma once
// The buffer between a playing channel and the mixer: stereo float frames at the device rate,
// filled by the update thread and read by the device's mixer, with the source position of what
// was written, so the position of the frame being heard can be told.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/RateStep.h"

namespace audio {

class PlaybackBuffer {
public:
    // All allocation happens here, on the thread that starts playback.
    PlaybackBuffer(std::uint32_t deviceRate, std::uint32_t sourceChans, std::uint64_t position);
    ~PlaybackBuffer();
    PlaybackBuffer(const PlaybackBuffer&) = delete;
    PlaybackBuffer& operator=(const PlaybackBuffer&) = delete;

    std::uint32_t Capacity() const { return capacity_; }
    // What is buffered for the writer to count on; 0 while a replacement is pending.
    std::uint32_t Filled();
    // Whether the mixer would hear anything from it now (committed and not used up).
    bool Audible();

    // Update thread: resamples frames of interleaved source floats by sourceRate/deviceRate, maps
    // them to stereo and appends them; position is the source position after them. The caller
    // keeps what it writes within the free space (Capacity - Filled, less the resampling slack).
    void Write(const float* frames, std::size_t count, double sourceRate, std::uint64_t position);
    // Update thread, at the source's end: what the resampler still holds is written too. Once
    // until the next flush.
    void Finish(double sourceRate, std::uint64_t position);
    // The most source frames whose resampled output fits in outFrames device frames.
    std::size_t SourceFramesFor(std::size_t outFrames, double sourceRate) const;
    // Update thread: the fill level below which the mixer is to wake the update thread.
    void WakeBelow(std::uint32_t frames) { wakeBelow_ = frames; }

    // Mixer: adds up to frames frames times a gain moving from gainFrom to gainTo; returns how
    // many were there. woken is set when what is left fell below the wake level.
    std::size_t MixInto(float* out, std::size_t frames, float gainFrom, float gainTo, bool& woken);

    // Adds what is left to hear, times gain, into up to room stereo frames of into, and empties
    // the buffer; returns the frames added. The heard position becomes the end of what was
    // written.
    std::size_t TakeRest(float* into, std::size_t room, float gain);

    // Empties the buffer; the heard position becomes position.
    void Flush(std::uint64_t position);
    // For a seek while the mixer plays on: what is buffered keeps playing while the writer
    // buffers audio from the new position behind it, and gives way to it at the writer's Commit,
    // so the seek leaves no silence; the heard position is position from now on. Filled counts
    // only the new audio meanwhile.
    void FlushOnWrite(std::uint64_t position);
    // Writer, once enough is written: the new audio takes over (nothing when none was written
    // yet). A new or flushed buffer is not played before its first commit either, so that
    // playback does not start on the first block of a fill alone.
    void Commit();
    // When playback halts: the old audio goes now, so that resuming plays the new position.
    void DropPending();
    // The source position of the next frame to be heard.
    std::uint64_t HeardPosition();

private:
    struct Marker {
        std::uint64_t written; // total frames written when this block ended
        std::uint64_t position;
    };
    void Append(const float* stereo, std::size_t frames);
    void PushMarker(std::uint64_t position);
    void TakeWriterReset();
    void Resample(const float* frames, std::size_t count, double ratio, bool last);
    void AppendStereo(const float* frames, std::size_t count);
    void ResetLocked(std::uint64_t position);
    void CommitLocked();

    const std::uint32_t deviceRate_;
    const std::uint32_t sourceChans_;
    std::uint32_t capacity_ = 0;

    // Update-thread scratch (only the writer touches these).
    RateStep resampler_;
    double lastRatio_ = 1.0;
    bool finished_ = false;
    std::vector<float> stereo_;
    std::atomic<std::uint32_t> wakeBelow_{0};

    std::mutex lock_;             // guards everything below; held only for copies
    std::unique_ptr<float[]> ring_; // capacity_ stereo frames
    std::uint64_t written_ = 0;   // total frames written
    std::uint64_t read_ = 0;      // total frames mixed
    std::vector<Marker> markers_; // ring of markers, markerHead_ oldest
    std::size_t markerHead_ = 0;
    std::size_t markerCount_ = 0;
    Marker base_{};               // the marker before the oldest one
    bool resetWriter_ = false;    // set by the flushes, applied by the writer
    bool holding_ = true;         // new or flushed, not yet committed
    bool replacing_ = false;      // FlushOnWrite pending
    std::uint64_t replacePosition_ = 0;
    static constexpr std::uint64_t NotStarted = ~std::uint64_t{0};
    std::uint64_t replaceStart_ = NotStarted; // where the new audio begins, once written
};

// Empties a channel's playback buffer for a seek or restart to position (Channel playback).
class Channel;
void RestartPlayback(Channel& channel, std::uint64_t position);

// Converts channels to stereo: mono to both sides, more channels folded down.
void MapToStereo(const float* in, std::size_t frames, std::uint32_t chans, float* out);

} // namespace audio
