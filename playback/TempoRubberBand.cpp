#include "playback/TempoRubberBand.h"

#include <algorithm>
#include <cmath>

#include "core/AppSettings.h"
#include "platform/audio/AudioLibrary.h"

namespace {

constexpr std::size_t RubberBandBlockFrames = 1024;
constexpr double SignalsmithFastestSpeed = 10;

} // namespace

SignalsmithProcessor::SignalsmithProcessor() : UserStreamProcessor(EndingKind::AfterLastData, SignalsmithFastestSpeed) {}

SignalsmithProcessor::~SignalsmithProcessor()
{
    ReleaseStream();
}

std::uint32_t SignalsmithProcessor::CreateStream(std::uint32_t source, float sampleRate)
{
    std::lock_guard guard(lock_);
    if (!AttachSource(source, sampleRate))
        return 0;
    tonalityLimit_ = TonalityLimit;
    const float wholeRate = std::trunc(sampleRate);
    const bool made = SignalsmithPreset == 1 ? stretcher_.PresetCheaper(channels_, wholeRate)
                                             : stretcher_.PresetDefault(channels_, wholeRate);
    if (!made)
        return 0;
    stretcher_.SetTransposeSemitones(pitch_, TonalityLimitRatio());
    stretcher_.Reset();
    inputs_.assign(channels_, {});
    outputs_.assign(channels_, {});
    inputPointers_.assign(channels_, nullptr);
    outputPointers_.assign(channels_, nullptr);
    Prime();
    return CreateOutputStream();
}

bool SignalsmithProcessor::IsActive() const
{
    std::lock_guard guard(lock_);
    return output_ != 0;
}

float SignalsmithProcessor::TonalityLimitRatio() const
{
    return tonalityLimit_ > 0 ? static_cast<float>(tonalityLimit_) / sampleRate_ : 0.0f;
}

// The stretcher's latency worth of the source goes in first and its output (the silence of the
// latency) is thrown away, so that what is heard starts with the source's beginning. Speeding
// up, the stretcher holds more input before it gives output, so as many more latencies go in.
void SignalsmithProcessor::Prime()
{
    const auto latency = static_cast<double>(stretcher_.InputLatency() + stretcher_.OutputLatency());
    if (latency <= 0)
        return;
    const std::size_t frames = ReadIntoInputs(static_cast<std::size_t>(latency * std::max(1.0, SpeedFactor())));
    if (frames > 0)
        StretchInputs(frames);
}

// Reads up to the frames from the source and splits them into the per-channel inputs; the frames
// read, 0 at the end.
std::size_t SignalsmithProcessor::ReadIntoInputs(std::size_t frames)
{
    readBuffer_.resize(frames * channels_);
    const std::uint32_t got = BASS_ChannelGetData(source_, readBuffer_.data(),
        static_cast<std::uint32_t>(readBuffer_.size() * sizeof(float)) | BASS_DATA_FLOAT);
    if (got == 0 || got == static_cast<std::uint32_t>(-1))
        return 0;
    const std::size_t read = got / sizeof(float) / channels_;
    for (int c = 0; c < channels_; ++c) {
        inputs_[c].resize(read);
        for (std::size_t i = 0; i < read; ++i)
            inputs_[c][i] = readBuffer_[i * channels_ + c];
        inputPointers_[c] = inputs_[c].data();
    }
    return read;
}

// At the end of the source the stretcher gives what it still holds, so the end is heard.
bool SignalsmithProcessor::ProcessNextBlock()
{
    if (sourceEnded_ || channels_ == 0 || inputs_.empty())
        return false;
    const std::size_t frames = ReadIntoInputs(RubberBandBlockFrames);
    if (frames == 0) {
        sourceEnded_ = true;
        stretcher_.Flush(outputs_);
        QueuePlanar(outputs_, outputs_.empty() ? 0 : outputs_[0].size());
        return false;
    }
    QueuePlanar(outputs_, StretchInputs(frames));
    return true;
}

// The inputs through the stretcher into the outputs, as many frames as the speed calls for.
std::size_t SignalsmithProcessor::StretchInputs(std::size_t frames)
{
    const auto out = std::max<std::size_t>(1, static_cast<std::size_t>(frames / SpeedFactor() + 0.5));
    for (int c = 0; c < channels_; ++c) {
        outputs_[c].resize(out);
        outputPointers_[c] = outputs_[c].data();
    }
    stretcher_.Process(inputPointers_.data(), static_cast<int>(frames), outputPointers_.data(), static_cast<int>(out));
    return out;
}

void SignalsmithProcessor::ApplyParams()
{
    stretcher_.SetTransposeSemitones(pitch_, TonalityLimitRatio());
}

void SignalsmithProcessor::SeekWithLock(double seconds)
{
    SeekSource(seconds);
    stretcher_.Reset();
    stretcher_.SetTransposeSemitones(pitch_, TonalityLimitRatio());
    Prime();
}

void SignalsmithProcessor::ReleaseEngine()
{
    inputs_.clear();
    outputs_.clear();
    inputPointers_.clear();
    outputPointers_.clear();
}
