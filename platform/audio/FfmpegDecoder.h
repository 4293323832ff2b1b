#pragma once
// One audio stream of a file or URL decoded by FFmpeg into interleaved floats at the stream's own
// rate and channel count, with sample-exact seeking. Not thread-safe: its owner serialises calls.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/AudioLibrary.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;

namespace audio {

class FrameConverter;

// FFmpeg's options for an open, by name.
using OpenOptions = std::vector<std::pair<const char*, std::string>>;

class FfmpegDecoder {
public:
    ~FfmpegDecoder();

    // Opens url (a "file:" URL, or http/https) with the given options and decodes its first
    // audio: a stream from which nothing decodes fails like a bad file.
    // interrupt, when not null, is called during blocking reads and ends them by returning
    // non-zero (FFmpeg's interrupt callback). Returns the decoder, or null with error set to a
    // BASS error code (BASS_ERROR_CODEC when FFmpeg cannot be loaded).
    static std::unique_ptr<FfmpegDecoder> Open(const std::string& url, const OpenOptions& options,
        int (*interrupt)(void*), void* opaque, int& error);

    std::uint32_t Rate() const { return rate_; }
    std::uint32_t Channels() const { return channels_; }
    std::uint64_t LengthFrames() const { return length_; } // UnknownLength for live streams
    // BITRATE and VBR as the channel answers them; false for any other attribute.
    bool ReadAttribute(std::uint32_t attrib, float& value) const
    {
        if (attrib == BASS_ATTRIB_BITRATE)
            value = bitrateKbps_;
        else if (attrib == BASS_ATTRIB_VBR)
            value = variableBitrate_ ? 1.0f : 0.0f;
        else
            return false;
        return true;
    }
    bool IsAac() const;
    AVFormatContext* Format() const { return format_; }

    // Fills up to frames frames; fewer at the end of the stream (ended set then).
    std::size_t Read(float* out, std::size_t frames, bool& ended);
    // The frame that the next Read returns first.
    std::uint64_t Position() const { return position_; }
    bool Seek(std::uint64_t frame);

private:
    FfmpegDecoder();
    int Prepare();
    bool DecodeMore(bool& ended);
    bool ReadPacket();
    void TakeFrame();
    void TrimFrame();

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    std::unique_ptr<FrameConverter> converter_;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    int streamIndex_ = -1;
    std::uint32_t rate_ = 0;
    std::uint32_t channels_ = 0;
    std::uint64_t length_ = 0;
    float bitrateKbps_ = 0.0f;
    bool variableBitrate_ = false;
    std::int64_t startPts_ = 0;      // the stream's start in its time base
    std::uint64_t position_ = 0;     // frame number of pending_[pendingAt_]
    std::uint64_t skipUntil_ = 0;    // after a seek: frames before this are dropped
    bool seeking_ = false;           // until the first frame at or after skipUntil_
    std::vector<float> pending_;     // decoded frames not yet read
    std::size_t pendingAt_ = 0;      // in frames
    std::size_t pendingFrames_ = 0;
    bool inputEnded_ = false;
    bool drained_ = false;           // the decoder was told the input ended
    bool converterDrained_ = false;  // and the converter gave its tail
    int failedReads_ = 0;            // in a row
};

} // namespace audio
