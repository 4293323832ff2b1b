/*
 * Shared machinery for the user-stream tempo kinds. The library's update thread calls StreamProc,
 * which under lock_ has Serve copy from the queue and call the kind's ProcessNextBlock whenever
 * the queue runs dry. Kinds append engine output through QueueInterleaved or QueuePlanar, which
 * count produced_ frames. ChangeSpeed and RestartTimeline record which output frame maps to which
 * source time at which speed, and GetPositionSeconds walks that timeline with the frames the
 * output has played.
 */
#include "playback/TempoUserStream.h"

#include <algorithm>

#include "platform/audio/AudioLibrary.h"

namespace {

// Keeps SpeedFactor above zero even at a tempo of -100.
constexpr double SlowestSpeed = 0.1;

double SourceSeconds(std::uint32_t source, std::uint64_t bytes)
{
    return source == 0 || bytes == UnknownBytes ? 0 : BASS_ChannelBytes2Seconds(source, bytes);
}

} // namespace

// The stream is detached under the lock and freed outside it: freeing waits for a running
// request, and that request waits for the lock.
void UserStreamProcessor::ReleaseStream()
{
    std::uint32_t output;
    {
        std::lock_guard guard(lock_);
        output = output_;
        // With output_ at 0, any request that gets the lock afterwards ends the stream instead of
        // reaching the released engine.
        output_ = 0;
        source_ = 0;
        EmptyQueue();
        ReleaseEngine();
    }
    if (output != 0)
        BASS_StreamFree(output);
}

void UserStreamProcessor::SetTempo(float percent)
{
    std::lock_guard guard(lock_);
    tempo_ = percent;
    ChangeSpeed();
    ApplyParams();
}

void UserStreamProcessor::SetPitch(float semitones)
{
    std::lock_guard guard(lock_);
    pitch_ = semitones;
    ApplyParams();
}

void UserStreamProcessor::SetRate(float factor)
{
    std::lock_guard guard(lock_);
    rate_ = factor;
    ChangeSpeed();
    ApplyParams();
}

float UserStreamProcessor::GetTempo() const
{
    std::lock_guard guard(lock_);
    return tempo_;
}

float UserStreamProcessor::GetPitch() const
{
    std::lock_guard guard(lock_);
    return pitch_;
}

float UserStreamProcessor::GetRate() const
{
    std::lock_guard guard(lock_);
    return rate_;
}

double UserStreamProcessor::GetLengthSeconds() const
{
    std::lock_guard guard(lock_);
    return source_ == 0 ? 0 : SourceSeconds(source_, BASS_ChannelGetLength(source_, BASS_POS_BYTE));
}

// The output's position is read without the lock: while the output is not playing, reading it
// waits for the stream's request, which may be waiting for the lock.
double UserStreamProcessor::GetPositionSeconds() const
{
    std::uint32_t output = 0;
    {
        std::lock_guard guard(lock_);
        if (source_ == 0)
            return 0;
        output = output_;
    }
    const std::uint64_t heard = output != 0 ? BASS_ChannelGetPosition(output, BASS_POS_BYTE) : UnknownBytes;
    std::lock_guard guard(lock_);
    // Checked again because a release may have run while the lock was let go.
    if (source_ == 0)
        return 0;
    if (heard == UnknownBytes)
        return SourceSeconds(source_, BASS_ChannelGetPosition(source_, BASS_POS_BYTE));
    // Bytes to frames: 352800 bytes of stereo float are 352800 / 8 = 44100 frames.
    return SecondsAtOutputFrame(heard / (sizeof(float) * static_cast<std::uint64_t>(channels_)));
}

double UserStreamProcessor::SecondsAtOutputFrame(std::uint64_t frame) const
{
    // Example at 44100 Hz: with points {0, 10 s, 1.0} and {44100, 11 s, 2.0}, frame 88200 drops
    // the first point and gives 11 + 44100 × 2 / 44100 = 13 s. At least one point always stays.
    while (timeline_.size() > 1 && timeline_[1].frame <= frame)
        timeline_.pop_front();
    const TimePoint& point = timeline_.front();
    const double since = frame > point.frame ? static_cast<double>(frame - point.frame) : 0.0;
    return point.seconds + since * point.speed / sampleRate_;
}

// What the engine makes from now on follows the new speed; what is queued was made at the old one.
void UserStreamProcessor::ChangeSpeed()
{
    const double speed = SpeedFactor();
    const TimePoint& last = timeline_.back();
    if (speed == last.speed)
        return;
    // Example at 44100 Hz: a last point of {0, 10 s, 1.0} and 22050 frames produced give 10.5 s,
    // so the new point is {22050, 10.5 s, new speed}. A point with no frames after it is replaced
    // rather than kept.
    const auto since = static_cast<double>(produced_ - std::min(produced_, last.frame));
    const double seconds = last.seconds + since * last.speed / sampleRate_;
    if (last.frame == produced_)
        timeline_.pop_back();
    timeline_.push_back({produced_, seconds, speed});
}

void UserStreamProcessor::RestartTimeline(double seconds)
{
    produced_ = 0;
    timeline_.assign(1, TimePoint{0, seconds, SpeedFactor()});
}

// Resetting the user stream drops what the device buffer holds; meanwhile requests are answered
// with nothing, so neither old audio nor silence gets in before the new position.
void UserStreamProcessor::SeekSeconds(double seconds)
{
    std::uint32_t output;
    {
        std::lock_guard guard(lock_);
        if (!CanSeek())
            return;
        holding_ = true;
        output = output_;
    }
    if (output != 0)
        BASS_ChannelSetPosition(output, 0, BASS_POS_BYTE);
    std::lock_guard guard(lock_);
    holding_ = false;
    RestartTimeline(seconds);
    SeekWithLock(seconds);
    // The queue is emptied after the kind seeks, and sourceEnded_ is cleared so that a seek back
    // from the end reads again.
    EmptyQueue();
    sourceEnded_ = false;
}

std::uint32_t UserStreamProcessor::GetSourceChannel() const
{
    std::lock_guard guard(lock_);
    return source_;
}

double UserStreamProcessor::SpeedFactor() const
{
    // Example: tempo 50 with rate 1 gives 1.5; tempo -100 gives 0, held at 0.1; tempo 400 with
    // rate 2 gives 10, held at the kind's fastest.
    return std::clamp((tempo_ + 100.0) / 100.0 * rate_, SlowestSpeed, fastest_);
}

bool UserStreamProcessor::AttachSource(std::uint32_t source, float sampleRate)
{
    source_ = source;
    sampleRate_ = sampleRate;
    sourceEnded_ = false;
    EmptyQueue();
    RestartTimeline(SourceSeconds(source, BASS_ChannelGetPosition(source, BASS_POS_BYTE)));
    BASS_CHANNELINFO info{};
    // On failure the source and rate are already taken, and channels_ keeps its previous count.
    if (!BASS_ChannelGetInfo(source, &info) || info.chans == 0)
        return false;
    channels_ = static_cast<int>(info.chans);
    return true;
}

std::uint32_t UserStreamProcessor::CreateOutputStream()
{
    output_ = BASS_StreamCreate(static_cast<std::uint32_t>(sampleRate_), static_cast<std::uint32_t>(channels_),
        BASS_SAMPLE_FLOAT, StreamProc, this);
    return output_;
}

void UserStreamProcessor::SeekSource(double seconds)
{
    BASS_ChannelSetPosition(source_, BASS_ChannelSeconds2Bytes(source_, seconds), BASS_POS_BYTE | BASS_POS_FLUSH);
}

void UserStreamProcessor::QueueInterleaved(const float* samples, std::size_t count)
{
    queue_.insert(queue_.end(), samples, samples + count);
    // count is in samples, so produced_ grows by count / channels_ frames.
    produced_ += count / channels_;
}

void UserStreamProcessor::QueuePlanar(const std::vector<std::vector<float>>& planes, std::size_t frames)
{
    const std::size_t start = queue_.size();
    queue_.resize(start + frames * channels_);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        for (int c = 0; c < channels_; ++c)
            queue_[start + frame * channels_ + c] = planes[c][frame];
    }
    produced_ += frames;
}

void UserStreamProcessor::EmptyQueue()
{
    queue_.clear();
    queueHead_ = 0;
}

// Update thread. The processor outlives its stream: ReleaseStream frees the stream first.
std::uint32_t UserStreamProcessor::StreamProc(std::uint32_t, void* buffer, std::uint32_t length, void* user)
{
    auto* processor = static_cast<UserStreamProcessor*>(user);
    if (!processor)
        return BASS_STREAMPROC_END;
    std::lock_guard guard(processor->lock_);
    if (processor->output_ == 0)
        return BASS_STREAMPROC_END;
    if (processor->holding_)
        return 0;
    return processor->Serve(static_cast<float*>(buffer), length / sizeof(float));
}

std::uint32_t UserStreamProcessor::Serve(float* buffer, std::size_t wanted)
{
    std::size_t written = 0;
    while (written < wanted) {
        if (queueHead_ < queue_.size())
            written += TakeQueued(buffer + written, wanted - written);
        else if (sourceEnded_ || (!ProcessNextBlock() && queueHead_ >= queue_.size()))
            break;
    }
    const bool drained = sourceEnded_ && queueHead_ >= queue_.size();
    // AfterLastData: the request after the one that took the last samples gets nothing and ends
    // the stream. WithLastData: the request that empties the queue after the end carries the
    // silence padding and the end flag.
    if (ending_ == EndingKind::AfterLastData && written == 0 && sourceEnded_)
        return BASS_STREAMPROC_END;
    std::fill(buffer + written, buffer + wanted, 0.0f);
    const auto bytes = static_cast<std::uint32_t>(wanted * sizeof(float));
    return ending_ == EndingKind::WithLastData && drained ? bytes | BASS_STREAMPROC_END : bytes;
}

std::size_t UserStreamProcessor::TakeQueued(float* buffer, std::size_t wanted)
{
    const std::size_t count = std::min(wanted, queue_.size() - queueHead_);
    std::copy_n(queue_.begin() + static_cast<std::ptrdiff_t>(queueHead_), count, buffer);
    queueHead_ += count;
    if (queueHead_ == queue_.size())
        EmptyQueue();
    return count;
}
