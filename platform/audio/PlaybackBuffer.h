#pragma once
// The buffer between a playing channel and the mixer: stereo float frames at the device rate,
// filled by the update thread and read by the device's mixer, with the source position of what
// was written, so the position of the frame being heard can be told.
#include <cstdint>
#include <mutex>
#include <vector>

#include <samplerate.h>

namespace audio {

class PlaybackBuffer {
public:
    // All allocation happens here, on the thread that starts playback.
    PlaybackBuffer(std::uint32_t deviceRate, std::uint32_t sourceChans, std::uint64_t position);
    ~PlaybackBuffer();
    PlaybackBuffer(const PlaybackBuffer&) = delete;
    PlaybackBuffer& operator=(const PlaybackBuffer&) = delete;

    std::uint32_t Capacity() const { return capacity_; }
    std::uint32_t Filled();

    // Update thread: resamples frames of interleaved source floats by sourceRate/deviceRate, maps
    // them to stereo and appends them; position is the source position after them. The caller
    // keeps what it writes within the free space (Capacity - Filled, less the resampling slack).
    void Write(const float* frames, std::size_t count, double sourceRate, std::uint64_t position);
    // The most source frames whose resampled output fits in outFrames device frames.
    std::size_t SourceFramesFor(std::size_t outFrames, double sourceRate) const;

    // Mixer: adds up to frames frames times a gain moving from gainFrom to gainTo; returns how
    // many were there.
    std::size_t MixInto(float* out, std::size_t frames, float gainFrom, float gainTo);

    // Empties the buffer; the heard position becomes position.
    void Flush(std::uint64_t position);
    // The source position of the next frame to be heard.
    std::uint64_t HeardPosition();

private:
    struct Marker {
        std::uint64_t written; // total frames written when this block ended
        std::uint64_t position;
    };
    void Append(const float* stereo, std::size_t frames);
    void PushMarker(std::uint64_t position);

    const std::uint32_t deviceRate_;
    const std::uint32_t sourceChans_;
    std::uint32_t capacity_ = 0;

    // Update-thread scratch (only the writer touches these).
    SRC_STATE* resampler_ = nullptr;
    double lastRatio_ = 1.0;
    std::vector<float> resampled_;
    std::vector<float> stereo_;

    std::mutex lock_;             // guards everything below; held only for copies
    std::vector<float> ring_;     // capacity_ stereo frames
    std::uint64_t written_ = 0;   // total frames written
    std::uint64_t read_ = 0;      // total frames mixed
    std::vector<Marker> markers_; // ring of markers, markerHead_ oldest
    std::size_t markerHead_ = 0;
    std::size_t markerCount_ = 0;
    Marker base_{};               // the marker before the oldest one
    bool resetResampler_ = false; // set by Flush, applied by the writer
};

// Converts channels to stereo: mono to both sides, more channels folded down.
void MapToStereo(const float* in, std::size_t frames, std::uint32_t chans, float* out);

} // namespace audio
