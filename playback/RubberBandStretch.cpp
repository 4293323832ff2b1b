#include "playback/RubberBandStretch.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <new>

using RubberBand::RubberBandStretcher;

namespace {

constexpr int StretchBlockFrames = 1024;
// Rubber Band hands out a block's output up to about four of its latencies late, in output frames
// at any speed up, and longer by the time ratio when it slows down; the delay covers that, so
// the output does not run dry.
constexpr int LatencyMultiple = 4;
constexpr int LeastDelay = 8192;
// A block ratio this far from the engine's is a new speed; the engine's follows the mean in
// steps no finer than RatioStep.
constexpr double NewSpeed = 0.01;
constexpr double RatioStep = 1e-5;
// A flush feeds silence until the owed output is out; this bounds it when the engine stalls.
constexpr int MostFlushBlocks = 256;

int DelayFrames(const RubberBandStretcher& engine)
{
    return std::max(LeastDelay, LatencyMultiple * static_cast<int>(engine.getLatency()));
}

} // namespace

RubberBandStretch::RubberBandStretch() = default;
RubberBandStretch::~RubberBandStretch() = default;

bool RubberBandStretch::PresetDefault(int channels, float sampleRate)
{
    return Configure(channels, sampleRate, true);
}

bool RubberBandStretch::PresetCheaper(int channels, float sampleRate)
{
    return Configure(channels, sampleRate, false);
}

bool RubberBandStretch::Configure(int channels, float sampleRate, bool finer)
{
    engine_.reset();
    channels_ = 0;
    if (channels <= 0 || sampleRate < 1)
        return false;
    const RubberBandStretcher::Options options = RubberBandStretcher::OptionProcessRealTime
        | (finer ? RubberBandStretcher::OptionEngineFiner : RubberBandStretcher::OptionEngineFaster);
    try {
        engine_ = std::make_unique<RubberBandStretcher>(static_cast<std::size_t>(sampleRate),
            static_cast<std::size_t>(channels), options, ratio_, pitchScale_);
        engine_->setMaxProcessSize(StretchBlockFrames);
        channels_ = channels;
        queued_.assign(channels, {});
        scratch_.assign(channels, std::vector<float>(StretchBlockFrames));
        silence_.assign(StretchBlockFrames, 0.0f);
        pointers_.assign(channels, nullptr);
        Reset();
    } catch (const std::exception&) {
        engine_.reset();
        channels_ = 0;
    }
    return engine_ != nullptr;
}

void RubberBandStretch::SetTransposeSemitones(float semitones, float)
{
    pitchScale_ = std::pow(2.0, semitones / 12.0);
    if (engine_)
        engine_->setPitchScale(pitchScale_);
}

void RubberBandStretch::Reset()
{
    if (!engine_)
        return;
    engine_->reset();
    for (std::vector<float>& channel : queued_)
        channel.clear();
    owed_ = 0;
    started_ = false;
}

// The engine wants silence before the first input and drops its own start delay after it, so
// that its output lines up with the input; both depend on the time ratio, known from the first
// block on. The delay's silence goes out first: the delay in input frames, longer by the ratio
// when slowing down, since the engine hands out its output that much later.
void RubberBandStretch::Start(double ratio)
{
    ratio_ = ratio;
    inputSince_ = 0;
    outputSince_ = 0;
    engine_->setTimeRatio(ratio);
    discard_ = static_cast<int>(engine_->getStartDelay());
    FeedSilence(static_cast<int>(engine_->getPreferredStartPad()));
    const auto delay = static_cast<std::size_t>(std::lround(DelayFrames(*engine_) * std::max(ratio, 1.0)));
    for (std::vector<float>& channel : queued_)
        channel.insert(channel.begin(), delay, 0.0f);
    owed_ = static_cast<double>(delay);
    started_ = true;
}

void RubberBandStretch::Process(const float* const* inputs, int inputFrames, float* const* outputs, int outputFrames)
{
    if (!engine_)
        return;
    if (inputFrames > 0) {
        const double ratio = static_cast<double>(outputFrames) / inputFrames;
        if (!started_)
            Start(ratio);
        else
            FollowRatio(inputFrames, outputFrames);
        Feed(inputs, inputFrames);
        owed_ += inputFrames * ratio;
    }
    TakeOutput(outputs, outputFrames);
}

// Whole output frames per block make the block ratio wobble around the speed's; the engine gets
// the mean since the speed last changed, and only when it moves, since a new ratio costs it work.
void RubberBandStretch::FollowRatio(int inputFrames, int outputFrames)
{
    const double ratio = static_cast<double>(outputFrames) / inputFrames;
    if (std::fabs(ratio - ratio_) > NewSpeed * ratio_) {
        inputSince_ = 0;
        outputSince_ = 0;
    }
    inputSince_ += inputFrames;
    outputSince_ += outputFrames;
    const double mean = outputSince_ / inputSince_;
    if (std::fabs(mean - ratio_) > RatioStep * ratio_) {
        ratio_ = mean;
        engine_->setTimeRatio(mean);
    }
}

void RubberBandStretch::Flush(std::vector<std::vector<float>>& outputs)
{
    outputs.assign(channels_, {});
    if (!engine_)
        return;
    const auto owed = static_cast<std::size_t>(std::lround(std::max(owed_, 0.0)));
    for (int block = 0; block < MostFlushBlocks && queued_[0].size() < owed; ++block)
        FeedSilence(StretchBlockFrames);
    const std::size_t frames = std::min(owed, queued_[0].size());
    for (int c = 0; c < channels_; ++c)
        outputs[c].assign(queued_[c].begin(), queued_[c].begin() + static_cast<std::ptrdiff_t>(frames));
    for (std::vector<float>& channel : queued_)
        channel.clear();
    owed_ = 0;
}

int RubberBandStretch::InputLatency() const
{
    return engine_ ? static_cast<int>(engine_->getLatency()) : 0;
}

int RubberBandStretch::OutputLatency() const
{
    return engine_ ? DelayFrames(*engine_) - InputLatency() : 0;
}

void RubberBandStretch::Feed(const float* const* inputs, int frames)
{
    for (int done = 0; done < frames; done += StretchBlockFrames) {
        for (int c = 0; c < channels_; ++c)
            pointers_[c] = const_cast<float*>(inputs[c] + done);
        engine_->process(pointers_.data(), std::min(StretchBlockFrames, frames - done), false);
        Collect();
    }
}

void RubberBandStretch::FeedSilence(int frames)
{
    const std::vector<const float*> silence(channels_, silence_.data());
    for (int done = 0; done < frames; done += StretchBlockFrames)
        Feed(silence.data(), std::min(StretchBlockFrames, frames - done));
}

// Moves what the engine has ready into the queue, less its start delay.
void RubberBandStretch::Collect()
{
    for (int ready = engine_->available(); ready > 0; ready = engine_->available()) {
        const int frames = std::min(ready, StretchBlockFrames);
        for (int c = 0; c < channels_; ++c)
            pointers_[c] = scratch_[c].data();
        const auto got = static_cast<int>(engine_->retrieve(pointers_.data(), frames));
        const int dropped = std::min(discard_, got);
        discard_ -= dropped;
        for (int c = 0; c < channels_; ++c)
            queued_[c].insert(queued_[c].end(), scratch_[c].begin() + dropped, scratch_[c].begin() + got);
        if (got == 0)
            break;
    }
}

// Should the engine run late all the same, silence stands in, and the frames it owes are
// handed out later instead.
void RubberBandStretch::TakeOutput(float* const* outputs, int frames)
{
    const int ready = std::min<int>(frames, static_cast<int>(queued_.empty() ? 0 : queued_[0].size()));
    for (int c = 0; c < channels_; ++c) {
        std::copy(queued_[c].begin(), queued_[c].begin() + ready, outputs[c]);
        std::fill(outputs[c] + ready, outputs[c] + frames, 0.0f);
        queued_[c].erase(queued_[c].begin(), queued_[c].begin() + ready);
    }
    owed_ -= ready;
}
