/*
 * Carries a channel's audio from its decoding writer to the device mixer. Write maps source frames
 * to stereo, resampling to the device rate when the rates differ, into a ring whose written_ and
 * read_ are running frame counts, and MixInto adds frames from it with a gain ramp. Each write
 * also pushes a marker pairing the written count with a source position, which HeardPosition
 * interpolates at the read count. Flush empties the ring and holds playback until Commit;
 * FlushOnWrite lets old frames play until the writer's first new frame, and Commit or DropPending
 * then skip to it. The resampler, stereo_, lastRatio_ and finished_ are used by Write and Finish
 * without lock_.
 */
#include "platform/audio/PlaybackBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio/AudioConfig.h"

namespace audio {
namespace {

constexpr std::size_t MaxWriteFrames = 8192; // device frames one resampling step may produce
// When every slot is in use, the oldest marker becomes base_, so only the oldest positions lose
// detail.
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
    // Keeps the output at or below 1.0 when all folded inputs are at full scale and in phase, e.g.
    // six channels with front left, centre and surround left all at 1.0 give (1 + 0.7071 + 0.7071)
    // × 0.4142 ≈ 1.0.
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

// The two extra MaxWriteFrames per half leave room for one resampling step's output beyond a full
// buffer.
PlaybackBuffer::PlaybackBuffer(std::uint32_t deviceRate, std::uint32_t sourceChans,
    std::uint64_t position)
    : deviceRate_(deviceRate), sourceChans_(sourceChans), resampler_(sourceChans)
{
    // Room for a full buffer from before a seek and one from after it (FlushOnWrite).
    capacity_ = static_cast<std::uint32_t>(
        2 * (std::uint64_t{MaxPlaybackBufferMs} * deviceRate / 1000 + 2 * MaxWriteFrames));
    // Left unwritten: only frames the writer wrote are ever read, and pages a short buffer never
    // reaches are never touched, so starting playback stays quick.
    ring_.reset(new float[std::size_t{capacity_} * 2]);
    // Scratch for one MaxWriteFrames chunk; AppendStereo splits larger writes to fit it.
    stereo_.assign(MaxWriteFrames * 2, 0.0f);
    markers_.resize(MarkerSlots);
    // Until the first marker, every read maps to the starting position.
    base_ = {0, position};
}

PlaybackBuffer::~PlaybackBuffer() = default;

std::uint32_t PlaybackBuffer::Filled()
{
    std::lock_guard guard(lock_);
    // While a replacement is pending, only the new frames count. That is 0 before the first one
    // arrives, and it is measured from read_ if the mixer has already passed the start.
    if (replacing_)
        return replaceStart_ == NotStarted ? 0 : static_cast<std::uint32_t>(written_ - std::max(read_, replaceStart_));
    return static_cast<std::uint32_t>(written_ - read_);
}

bool PlaybackBuffer::Audible()
{
    std::lock_guard guard(lock_);
    return !holding_ && written_ > read_;
}

// Caps the request so one write's resampled output stays 16 frames inside MaxWriteFrames. E.g.
// 48000 Hz from 44100 Hz with 10000 frames wanted: 8176 / 1.0884 gives 7511 source frames, and
// never fewer than 1.
std::size_t PlaybackBuffer::SourceFramesFor(std::size_t outFrames, double sourceRate) const
{
    double ratio = deviceRate_ / sourceRate;
    double frames = std::min<double>(outFrames, MaxWriteFrames - 16) / ratio;
    return std::max<std::size_t>(1, static_cast<std::size_t>(frames));
}

// Flush and FlushOnWrite only raise the flag under lock_. The resampler itself is reset here, on
// the writer's call, and finished_ is cleared so the next Finish drains the filter again.
void PlaybackBuffer::TakeWriterReset()
{
    {
        std::lock_guard guard(lock_);
        if (!resetWriter_)
            return;
        resetWriter_ = false;
    }
    resampler_.Reset();
    finished_ = false;
}

void PlaybackBuffer::Write(const float* frames, std::size_t count, double sourceRate,
    std::uint64_t position)
{
    TakeWriterReset();
    double ratio = deviceRate_ / sourceRate;
    // When no resampler is available, frames pass through at the source rate.
    if (ratio == 1.0 || !resampler_.Ready()) {
        AppendStereo(frames, count);
        lastRatio_ = 1.0;
        PushMarker(position);
        return;
    }
    // Coming from pass-through, any history left in the resampler belongs to older audio.
    if (lastRatio_ == 1.0)
        resampler_.Reset();
    lastRatio_ = ratio;
    Resample(frames, count, ratio, false);
    PushMarker(position);
}

void PlaybackBuffer::AppendStereo(const float* frames, std::size_t count)
{
    for (std::size_t done = 0; done < count;) {
        std::size_t n = std::min(count - done, MaxWriteFrames);
        MapToStereo(frames + done * sourceChans_, n, sourceChans_, stereo_.data());
        Append(stereo_.data(), n);
        done += n;
    }
}

// The resampler keeps the last frames of its input for its filter until it is told the input
// ended; without this the end of every resampled item would be lost.
void PlaybackBuffer::Finish(double sourceRate, std::uint64_t position)
{
    TakeWriterReset();
    // The filter tail is drained at most once between resets.
    if (finished_)
        return;
    finished_ = true;
    if (lastRatio_ == 1.0 || !resampler_.Ready())
        return;
    Resample(nullptr, 0, deviceRate_ / sourceRate, true);
    PushMarker(position);
}

void PlaybackBuffer::Resample(const float* frames, std::size_t count, double ratio, bool last)
{
    resampler_.Convert(frames, count, ratio, last,
        [&](const float* block, std::size_t n) { AppendStereo(block, n); });
}

void PlaybackBuffer::Append(const float* stereo, std::size_t frames)
{
    std::lock_guard guard(lock_);
    // The first frame after FlushOnWrite marks where the new audio starts; frames before it keep
    // playing until the commit.
    if (replacing_ && replaceStart_ == NotStarted)
        replaceStart_ = written_;
    // Frames beyond the free room are dropped; capacity_ is sized so that a writer holding to the
    // maximum buffer never reaches this limit.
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
    // Pairs the count of frames written so far with position.
    markers_[(markerHead_ + markerCount_) % MarkerSlots] = {written_, position};
    ++markerCount_;
}

std::size_t PlaybackBuffer::MixInto(float* out, std::size_t frames, float gainFrom, float gainTo, bool& woken)
{
    std::lock_guard guard(lock_);
    woken = false;
    if (holding_)
        return 0;
    std::size_t n = std::min<std::size_t>(frames, written_ - read_);
    std::uint32_t wakeBelow = wakeBelow_;
    // True only when this read takes the fill level from at least wakeBelow_ to below it. E.g.
    // with a threshold of 4096, 5000 filled and 1024 read leaves 3976, so the writer is woken
    // once.
    woken = written_ - read_ >= wakeBelow && written_ - read_ - n < wakeBelow;
    // The ramp spans the frames asked for, not those available, so a short read stops before
    // reaching gainTo.
    float step = frames ? (gainTo - gainFrom) / static_cast<float>(frames) : 0.0f;
    std::size_t at = static_cast<std::size_t>(read_ % capacity_);
    for (std::size_t i = 0; i < n; ++i) {
        float g = gainFrom + step * static_cast<float>(i);
        out[2 * i] += ring_[2 * at] * g;
        out[2 * i + 1] += ring_[2 * at + 1] * g;
        at = at + 1 == capacity_ ? 0 : at + 1;
    }
    read_ += n;
    return n;
}

// Adds up to room frames at a fixed gain, then discards everything left unread.
std::size_t PlaybackBuffer::TakeRest(float* into, std::size_t room, float gain)
{
    std::lock_guard guard(lock_);
    std::size_t n = std::min<std::size_t>(room, written_ - read_);
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t at = ((read_ + i) % capacity_) * 2;
        into[2 * i] += ring_[at] * gain;
        into[2 * i + 1] += ring_[at + 1] * gain;
    }
    read_ = written_;
    return n;
}

// The caller holds lock_.
void PlaybackBuffer::ResetLocked(std::uint64_t position)
{
    written_ = read_ = 0;
    markerHead_ = markerCount_ = 0;
    base_ = {0, position};
}

void PlaybackBuffer::Flush(std::uint64_t position)
{
    std::lock_guard guard(lock_);
    ResetLocked(position);
    replacing_ = false;
    replaceStart_ = NotStarted;
    resetWriter_ = true;
    // The mixer hears nothing, even once new frames are written, until Commit.
    holding_ = true;
}

void PlaybackBuffer::FlushOnWrite(std::uint64_t position)
{
    std::lock_guard guard(lock_);
    replacing_ = true;
    replacePosition_ = position;
    replaceStart_ = NotStarted;
    resetWriter_ = true;
}

void PlaybackBuffer::CommitLocked()
{
    if (!replacing_)
        return;
    replacing_ = false;
    if (replaceStart_ == NotStarted) {
        ResetLocked(replacePosition_);
        return;
    }
    read_ = std::max(read_, replaceStart_);
    // Markers at or before the new start describe the old audio.
    while (markerCount_ > 0 && markers_[markerHead_].written <= replaceStart_) {
        markerHead_ = (markerHead_ + 1) % MarkerSlots;
        --markerCount_;
    }
    base_ = {replaceStart_, replacePosition_};
}

void PlaybackBuffer::Commit()
{
    std::lock_guard guard(lock_);
    holding_ = false;
    // Before any new frame exists, the replacement stays pending and the old frames keep playing.
    if (replaceStart_ != NotStarted)
        CommitLocked();
}

void PlaybackBuffer::DropPending()
{
    std::lock_guard guard(lock_);
    // Completes a pending replacement even with no new frames, which empties the ring at the
    // target position.
    CommitLocked();
}

std::uint64_t PlaybackBuffer::HeardPosition()
{
    std::lock_guard guard(lock_);
    // A pending seek reports its target, not the old audio still playing.
    if (replacing_)
        return replacePosition_;
    while (markerCount_ > 0 && markers_[markerHead_].written <= read_) {
        base_ = markers_[markerHead_];
        markerHead_ = (markerHead_ + 1) % MarkerSlots;
        --markerCount_;
    }
    // With no later marker the base position holds.
    if (markerCount_ == 0 || read_ < base_.written)
        return base_.position;
    const Marker& next = markers_[markerHead_];
    double part = static_cast<double>(read_ - base_.written) /
        static_cast<double>(next.written - base_.written);
    double span = static_cast<double>(next.position) - static_cast<double>(base_.position);
    // Linear between the two markers, e.g. base {1000, 44100}, next {2000, 88200} and read_ 1500
    // gives 66150.
    return base_.position + static_cast<std::int64_t>(std::llround(part * span));
}

} // namespace audio
