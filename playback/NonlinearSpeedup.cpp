#include "playback/NonlinearSpeedup.h"

#include <sonic.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <numeric>

namespace {

// 32 frames of 10 ms: long enough to hold a vowel and its transitions, short enough that a speed
// change is heard soon.
constexpr int SegmentFrames = 32;
// How far the weights of steady and changing frames spread at full strength: from 0.2 to 1.8.
constexpr float Spread = 0.8f;
// A frame plays at most this many times the target speed. Nor does one play slower than this:
// below it Sonic copies many pitch periods at once, and its speed would no longer follow the
// frames.
constexpr float MostBoost = 3;
constexpr float LeastFrameSpeed = 1.25f;
// The slow average of the spectral change follows over about a second of frames.
constexpr float TypicalWeight = 0.01f;
// Sonic's output is steered back to what the speeds so far call for over about this many frames.
constexpr float CatchUpFrames = SegmentFrames;
constexpr float MostCorrection = 1.25f;
// Below this compressed level per bin a frame counts as silence, so noise does not look like change.
constexpr float LevelFloor = 0.05f;
// The analysis sees the mono mix averaged down to about this rate: the changes of speech that
// matter lie below it, and the transform shrinks to a power of two a quarter the size at 44.1 kHz.
constexpr int AnalysisRate = 11025;
// The level floor was set for a window of this many samples; magnitudes are scaled to it.
constexpr float ReferenceWindow = 882;

int NextPowerOfTwo(int n)
{
    int size = 1;
    while (size < n)
        size *= 2;
    return size;
}

// Durations per frame, relative to the input, scaled so that their sum is frames / speed.
void ScaleToTarget(std::vector<float>& durations, float speed)
{
    const float wanted = static_cast<float>(durations.size()) / speed;
    const float shortest = 1 / (speed * MostBoost);
    const float longest = 1 / std::min(speed, LeastFrameSpeed);
    for (int pass = 0; pass < 6; ++pass) {
        const float sum = std::accumulate(durations.begin(), durations.end(), 0.0f);
        const float scale = wanted / sum;
        for (float& d : durations)
            d = std::clamp(d * scale, shortest, longest);
    }
}

} // namespace

std::unique_ptr<class NonlinearSpeedup> NonlinearSpeedup::Create(int sampleRate, int channels)
{
    if (sampleRate <= 0 || channels <= 0)
        return nullptr;
    sonicStream sonic = sonicCreateStream(sampleRate, channels);
    if (!sonic)
        return nullptr;
    std::unique_ptr<NonlinearSpeedup> stream(new (std::nothrow) NonlinearSpeedup(sonic, sampleRate, channels));
    if (!stream)
        sonicDestroyStream(sonic);
    else if (!stream->fft_)
        stream.reset();
    return stream;
}

NonlinearSpeedup::NonlinearSpeedup(sonicStreamStruct* sonic, int sampleRate, int channels)
    : sonic_(sonic), channels_(channels), hop_(std::max(1, sampleRate / 100)),
      analysisHop_(std::max(1, hop_ / std::max(1, sampleRate / AnalysisRate)))
{
    const int span = 2 * analysisHop_;
    const int size = NextPowerOfTwo(std::max(span, 2));
    fft_ = kiss_fftr_alloc(size, 0, nullptr, nullptr);
    window_.resize(span);
    for (int i = 0; i < span; ++i)
        window_[i] = 0.5f - 0.5f * std::cos(2 * static_cast<float>(M_PI) * i / span);
    magnitudeScale_ = ReferenceWindow / static_cast<float>(span);
    history_.assign(span, 0);
    windowed_.assign(size, 0);
    spectrum_.resize(size / 2 + 1);
    magnitudes_.assign(size / 2 + 1, 0);
}

NonlinearSpeedup::~NonlinearSpeedup()
{
    if (resampler_)
        src_delete(resampler_);
    kiss_fftr_free(fft_);
    sonicDestroyStream(sonic_);
}

void NonlinearSpeedup::EnableNonlinearSpeedup(float factor)
{
    factor_ = std::clamp(factor, 0.0f, 1.0f);
}

void NonlinearSpeedup::SetSpeed(float speed)
{
    speed_ = speed;
    sonicSetSpeed(sonic_, speed / pitch_);
}

// Sonic stretches by the speed over the pitch, and the resampler shortens that by the pitch.
void NonlinearSpeedup::SetPitch(float factor)
{
    if (factor <= 0 || (factor == 1 && !resampler_))
        return;
    if (!resampler_) {
        int error = 0;
        resampler_ = src_new(SRC_SINC_FASTEST, channels_, &error);
        if (!resampler_)
            return;
    }
    pitch_ = factor;
    sonicSetSpeed(sonic_, speed_ / pitch_);
}

bool NonlinearSpeedup::WriteFloat(const float* samples, int frames)
{
    if (!Nonlinear()) {
        WriteHeldLinearly();
        return WriteLinearly(samples, frames);
    }
    const std::size_t held = segment_.size() / channels_;
    segment_.insert(segment_.end(), samples, samples + static_cast<std::size_t>(frames) * channels_);
    const std::size_t whole = (held + frames) / hop_;
    for (std::size_t frame = changes_.size(); frame < whole; ++frame)
        AnalyseFrame(segment_.data() + frame * hop_ * channels_);
    if (changes_.size() >= SegmentFrames)
        PlayHeldFrames(static_cast<int>(changes_.size()));
    return true;
}

void NonlinearSpeedup::Flush()
{
    const int whole = static_cast<int>(changes_.size());
    if (whole > 0)
        PlayHeldFrames(whole);
    WriteHeldLinearly();
    sonicFlushStream(sonic_);
    flushed_ = true;
}

int NonlinearSpeedup::ReadFloat(float* samples, int maxFrames)
{
    if (resampler_)
        return ReadResampled(samples, maxFrames);
    const int frames = sonicReadFloatFromStream(sonic_, samples, maxFrames);
    framesRead_ += frames;
    return frames;
}

int NonlinearSpeedup::ReadResampled(float* samples, int maxFrames)
{
    const auto wanted = static_cast<std::size_t>(maxFrames) * channels_;
    bool more = true;
    while (resampled_.size() < wanted && more) {
        stretched_.resize(static_cast<std::size_t>(maxFrames) * channels_);
        const int frames = sonicReadFloatFromStream(sonic_, stretched_.data(), maxFrames);
        framesRead_ += frames;
        more = Resample(stretched_.data(), frames, frames == 0 && flushed_) && frames > 0;
    }
    const std::size_t count = std::min(wanted, resampled_.size());
    std::copy_n(resampled_.begin(), count, samples);
    resampled_.erase(resampled_.begin(), resampled_.begin() + static_cast<std::ptrdiff_t>(count));
    return static_cast<int>(count / channels_);
}

// Appends the frames at 1 / pitch of their rate; false when the resampler gave nothing more.
bool NonlinearSpeedup::Resample(const float* samples, int frames, bool last)
{
    const std::size_t start = resampled_.size();
    const auto room = static_cast<long>(frames / pitch_) + 64;
    resampled_.resize(start + static_cast<std::size_t>(room) * channels_);
    SRC_DATA data{};
    data.data_in = samples;
    data.input_frames = frames;
    data.data_out = resampled_.data() + start;
    data.output_frames = room;
    data.src_ratio = 1.0 / pitch_;
    data.end_of_input = last ? 1 : 0;
    const bool ok = src_process(resampler_, &data) == 0;
    resampled_.resize(start + static_cast<std::size_t>(ok ? data.output_frames_gen : 0) * channels_);
    return ok && (data.output_frames_gen > 0 || frames > 0);
}

bool NonlinearSpeedup::WriteFrames(const float* samples, int frames)
{
    return frames <= 0 || sonicWriteFloatToStream(sonic_, const_cast<float*>(samples), frames) != 0;
}

// The mono mix of one hop, averaged down to the analysis rate, against the hop before: the change
// of the compressed magnitude spectrum, relative to its level, from 0 (steady or silent) to 1.
void NonlinearSpeedup::AnalyseFrame(const float* samples)
{
    const int h = analysisHop_;
    std::copy(history_.begin() + h, history_.end(), history_.begin());
    for (int j = 0; j < h; ++j) {
        const int from = j * hop_ / h;
        const int to = (j + 1) * hop_ / h;
        float sum = 0;
        for (int i = from * channels_; i < to * channels_; ++i)
            sum += samples[i];
        history_[h + j] = sum / static_cast<float>((to - from) * channels_);
    }
    std::transform(history_.begin(), history_.end(), window_.begin(), windowed_.begin(), std::multiplies<>());
    kiss_fftr(fft_, windowed_.data(), spectrum_.data());
    float difference = 0;
    float level = LevelFloor * static_cast<float>(spectrum_.size());
    for (std::size_t k = 0; k < spectrum_.size(); ++k) {
        const float power = spectrum_[k].r * spectrum_[k].r + spectrum_[k].i * spectrum_[k].i;
        const float m = std::sqrt(std::sqrt(power) * magnitudeScale_);
        difference += std::fabs(m - magnitudes_[k]);
        level += m + magnitudes_[k];
        magnitudes_[k] = m;
    }
    const float change = difference / level;
    typicalChange_ += TypicalWeight * (change - typicalChange_);
    changes_.push_back(change);
}

// Steady frames get a small weight, changing frames a large one; the weights become durations
// that add up to the segment's length at the target speed.
std::vector<float> NonlinearSpeedup::FrameSpeeds(int frames) const
{
    std::vector<float> durations(frames);
    const float typical = std::max(typicalChange_, 1e-4f);
    for (int i = 0; i < frames; ++i) {
        const float tension = changes_[i] / (changes_[i] + typical);
        durations[i] = 1 + Spread * factor_ * (2 * tension - 1);
    }
    ScaleToTarget(durations, speed_);
    for (float& d : durations)
        d = 1 / d;
    return durations;
}

// Writes the first frames of the segment, each at its own speed.
void NonlinearSpeedup::PlayHeldFrames(int frames)
{
    const std::vector<float> speeds = FrameSpeeds(frames);
    for (int i = 0; i < frames; ++i) {
        SteerSonic(speeds[i]);
        WriteFrames(segment_.data() + static_cast<std::size_t>(i) * hop_ * channels_, hop_);
    }
    segment_.erase(segment_.begin(), segment_.begin() + static_cast<std::ptrdiff_t>(frames) * hop_ * channels_);
    changes_.erase(changes_.begin(), changes_.begin() + frames);
}

// Sonic works in whole pitch periods, so what it gives drifts from what the speeds call for; the
// speed is nudged by the drift so that the mean stays the target.
void NonlinearSpeedup::SteerSonic(float speed)
{
    const float sonicSpeed = speed / pitch_;
    const double given = static_cast<double>(framesRead_) + sonicSamplesAvailable(sonic_);
    const auto drift = static_cast<float>((given - framesOwed_) / (CatchUpFrames * hop_));
    sonicSetSpeed(sonic_, sonicSpeed * std::clamp(1 + drift, 1 / MostCorrection, MostCorrection));
    framesOwed_ += hop_ / sonicSpeed;
}

// What is held when the speed-up turns linear (or at a flush) plays at the target speed.
void NonlinearSpeedup::WriteHeldLinearly()
{
    changes_.clear();
    WriteLinearly(segment_.data(), static_cast<int>(segment_.size() / channels_));
    segment_.clear();
}

// Counted as owed like the steered frames: SteerSonic would otherwise take all that played
// linearly before a speed change as drift, and play too fast for long after it.
bool NonlinearSpeedup::WriteLinearly(const float* samples, int frames)
{
    sonicSetSpeed(sonic_, speed_ / pitch_);
    framesOwed_ += static_cast<double>(frames) * pitch_ / speed_;
    return WriteFrames(samples, frames);
}
