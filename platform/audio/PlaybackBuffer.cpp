#include "platform/audio/PlaybackBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio/AudioConfig.h"

namespace audio {
namespace {

constexpr std::size_t MaxWriteFrames = 8192; // device frames one resampling step may produce
constexpr std::size_t MarkerSlots = 1024;

} // namespace

void MapToStereo(const float* in, std::size_t frames, std::uint32_t chans, float* out)
{
    if (chans == 1) {
        for (std::size_t i = 0; i < frames; ++i)
            out[2 * i] = out[2 * i + 1] = in[i];
        return;
    }
    if (chans == 2) {
        std::memcpy(out, in, frames * 2 * sizeof(float));
        return;
    }
    // More channels in FFmpeg's order (front left, front right, centre, LFE, back or side left,
    // back or side right, ...): centre and the first surround pair are folded in, LFE dropped.
    constexpr float Fold = 0.7071f;
    const float scale = chans >= 5 ? 1.0f / (1.0f + 2 * Fold) : 1.0f / (1.0f + Fold);
    for (std::size_t i = 0; i < frames; ++i) {
        const float* f = in + i * chans;
        float left = f[0] + Fold * f[2];
        float right = f[1] + Fold * f[2];
        if (chans >= 5) {
            left += Fold * f[4];
            right += Fold * (chans >= 6 ? f[5] : f[4]);
        }
        out[2 * i] = left * scale;
        out[2 * i + 1] = right * scale;
    }
}

PlaybackBuffer::PlaybackBuffer(std::uint32_t deviceRate, std::uint32_t sourceChans,
    std::uint64_t position)
    : deviceRate_(deviceRate), sourceChans_(sourceChans)
{
    capacity_ = static_cast<std::uint32_t>(
        std::uint64_t{MaxPlaybackBufferMs} * deviceRate / 1000 + 2 * MaxWriteFrames);
    ring_.assign(std::size_t{capacity_} * 2, 0.0f);
    resampled_.assign(MaxWriteFrames * sourceChans, 0.0f);
    stereo_.assign(MaxWriteFrames * 2, 0.0f);
    markers_.resize(MarkerSlots);
    base_ = {0, position};
    int error = 0;
    resampler_ = src_new(SRC_SINC_FASTEST, static_cast<int>(sourceChans), &error);
}

PlaybackBuffer::~PlaybackBuffer()
{
    if (resampler_)
        src_delete(resampler_);
}

std::uint32_t PlaybackBuffer::Filled()
{
    std::lock_guard guard(lock_);
    return static_cast<std::uint32_t>(written_ - read_);
}

std::size_t PlaybackBuffer::SourceFramesFor(std::size_t outFrames, double sourceRate) const
{
    double ratio = deviceRate_ / sourceRate;
    double frames = std::min<double>(outFrames, MaxWriteFrames - 16) / ratio;
    return std::max<std::size_t>(1, static_cast<std::size_t>(frames));
}

void PlaybackBuffer::Write(const float* frames, std::size_t count, double sourceRate,
    std::uint64_t position)
{
    double ratio = deviceRate_ / sourceRate;
    if (ratio == 1.0 || !resampler_) {
        for (std::size_t done = 0; done < count;) {
            std::size_t n = std::min(count - done, MaxWriteFrames);
            MapToStereo(frames + done * sourceChans_, n, sourceChans_, stereo_.data());
            Append(stereo_.data(), n);
            done += n;
        }
        lastRatio_ = 1.0;
        PushMarker(position);
        return;
    }
    if (lastRatio_ == 1.0)
        src_reset(resampler_);
    lastRatio_ = ratio;
    SRC_DATA data{};
    data.data_in = frames;
    data.input_frames = static_cast<long>(count);
    data.src_ratio = ratio;
    while (data.input_frames > 0) {
        data.data_out = resampled_.data();
        data.output_frames = static_cast<long>(MaxWriteFrames);
        if (src_process(resampler_, &data) != 0)
            break;
        MapToStereo(resampled_.data(), static_cast<std::size_t>(data.output_frames_gen), sourceChans_,
            stereo_.data());
        Append(stereo_.data(), static_cast<std::size_t>(data.output_frames_gen));
        if (data.input_frames_used == 0 && data.output_frames_gen == 0)
            break;
        data.data_in += data.input_frames_used * sourceChans_;
        data.input_frames -= data.input_frames_used;
    }
    PushMarker(position);
}

void PlaybackBuffer::Append(const float* stereo, std::size_t frames)
{
    std::lock_guard guard(lock_);
    frames = std::min<std::size_t>(frames, capacity_ - (written_ - read_));
    for (std::size_t i = 0; i < frames;) {
        std::size_t at = (written_ + i) % capacity_;
        std::size_t n = std::min<std::size_t>(frames - i, capacity_ - at);
        std::memcpy(&ring_[at * 2], stereo + i * 2, n * 2 * sizeof(float));
        i += n;
    }
    written_ += frames;
}

void PlaybackBuffer::PushMarker(std::uint64_t position)
{
    std::lock_guard guard(lock_);
    if (markerCount_ == MarkerSlots) {
        base_ = markers_[markerHead_];
        markerHead_ = (markerHead_ + 1) % MarkerSlots;
        --markerCount_;
    }
    markers_[(markerHead_ + markerCount_) % MarkerSlots] = {written_, position};
    ++markerCount_;
}

std::size_t PlaybackBuffer::MixInto(float* out, std::size_t frames, float gainFrom, float gainTo)
{
    std::lock_guard guard(lock_);
    std::size_t n = std::min<std::size_t>(frames, written_ - read_);
    float step = frames ? (gainTo - gainFrom) / static_cast<float>(frames) : 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t at = ((read_ + i) % capacity_) * 2;
        float g = gainFrom + step * static_cast<float>(i);
        out[2 * i] += ring_[at] * g;
        out[2 * i + 1] += ring_[at + 1] * g;
    }
    read_ += n;
    return n;
}

void PlaybackBuffer::Flush(std::uint64_t position)
{
    std::lock_guard guard(lock_);
    written_ = read_ = 0;
    markerHead_ = markerCount_ = 0;
    base_ = {0, position};
    if (resampler_)
        src_reset(resampler_);
}

std::uint64_t PlaybackBuffer::HeardPosition()
{
    std::lock_guard guard(lock_);
    while (markerCount_ > 0 && markers_[markerHead_].written <= read_) {
        base_ = markers_[markerHead_];
        markerHead_ = (markerHead_ + 1) % MarkerSlots;
        --markerCount_;
    }
    if (markerCount_ == 0 || read_ < base_.written)
        return base_.position;
    const Marker& next = markers_[markerHead_];
    double part = static_cast<double>(read_ - base_.written) /
        static_cast<double>(next.written - base_.written);
    double span = static_cast<double>(next.position) - static_cast<double>(base_.position);
    return base_.position + static_cast<std::int64_t>(std::llround(part * span));
}

} // namespace audio
