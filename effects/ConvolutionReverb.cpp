#include "effects/ConvolutionReverb.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>

#include "core/Translation.h"
#include "platform/audio/AudioLibrary.h"

// The response as decoded, at its own rate.
struct ConvolutionResponse {
    std::vector<float> sourceLeft, sourceRight;
    int sourceRate = 44100;
};

namespace {

constexpr std::uint64_t MaxDecodedBytes = 104857600;
constexpr double MaxResponseSeconds = 20.0;
// An engine that comes in while the sound plays dry rises to its level over this time, in steps
// of a few frames, once its wet sound begins (one partition later): a sudden change of level
// would be heard as a jump or a click.
constexpr double FadeInSeconds = 0.1;
constexpr int FadeStepFrames = 32;

std::vector<float> Resampled(const std::vector<float>& samples, int fromRate, int toRate)
{
    if (fromRate == toRate || samples.empty())
        return samples;
    const double ratio = static_cast<double>(toRate) / fromRate;
    std::vector<float> out(static_cast<std::size_t>(std::ceil(samples.size() * ratio)) + 1);
    SRC_DATA data{};
    data.data_in = samples.data();
    data.input_frames = static_cast<long>(samples.size());
    data.data_out = out.data();
    data.output_frames = static_cast<long>(out.size());
    data.src_ratio = ratio;
    if (src_simple(&data, SRC_SINC_MEDIUM_QUALITY, 1) != 0)
        return {};
    out.resize(static_cast<std::size_t>(data.output_frames_gen));
    return out;
}

std::unique_ptr<PartitionedConvolution> EngineAtRate(const ConvolutionResponse& response, int rate)
{
    return std::make_unique<PartitionedConvolution>(Resampled(response.sourceLeft, response.sourceRate, rate),
        Resampled(response.sourceRight, response.sourceRate, rate), rate);
}

struct DecodedFile {
    std::vector<float> samples; // interleaved
    int rate = 0;
    int channels = 0;
};

enum class DecodeResult { Decoded, Unreadable, Silent, TooLong };

// The whole file as float samples. The length is judged before anything is read, so that a long
// file is refused for its length whatever its size.
DecodeResult DecodeWhole(const std::wstring& path, DecodedFile& decoded)
{
    const std::uint32_t stream = BASS_StreamCreateFile(false, path.c_str(), 0, 0,
        BASS_UNICODE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    if (stream == 0)
        return DecodeResult::Unreadable;
    BASS_CHANNELINFO info{};
    const std::uint64_t bytes = BASS_ChannelGetLength(stream, BASS_POS_BYTE);
    DecodeResult result = DecodeResult::Decoded;
    if (!BASS_ChannelGetInfo(stream, &info) || info.chans == 0 || bytes == static_cast<std::uint64_t>(-1))
        result = DecodeResult::Unreadable;
    else if (bytes == 0)
        result = DecodeResult::Silent;
    else if (BASS_ChannelBytes2Seconds(stream, bytes) > MaxResponseSeconds || bytes > MaxDecodedBytes)
        result = DecodeResult::TooLong;
    if (result == DecodeResult::Decoded) {
        decoded.rate = static_cast<int>(info.freq);
        decoded.channels = static_cast<int>(info.chans);
        decoded.samples.assign(bytes / (info.chans * 4) * info.chans, 0.0f);
        const std::uint32_t got = BASS_ChannelGetData(stream, decoded.samples.data(),
            static_cast<std::uint32_t>(decoded.samples.size() * 4));
        if (got == static_cast<std::uint32_t>(-1) || decoded.samples.empty())
            result = DecodeResult::Unreadable;
    }
    BASS_StreamFree(stream);
    return result;
}

std::wstring RefusalText(DecodeResult result)
{
    switch (result) {
    case DecodeResult::TooLong: return Translate("The impulse response is longer than 20 seconds and was not loaded.");
    case DecodeResult::Silent: return Translate("The impulse response file holds no sound and was not loaded.");
    default: return Translate("The impulse response file could not be read as audio and was not loaded.");
    }
}

// One channel gives both sides; of more, the first two are used.
ConvolutionResponse SplitChannels(const DecodedFile& decoded)
{
    ConvolutionResponse response;
    const std::size_t frames = decoded.samples.size() / decoded.channels;
    const int rightChannel = decoded.channels > 1 ? 1 : 0;
    response.sourceLeft.resize(frames);
    response.sourceRight.resize(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        response.sourceLeft[f] = decoded.samples[f * decoded.channels];
        response.sourceRight[f] = decoded.samples[f * decoded.channels + rightChannel];
    }
    response.sourceRate = decoded.rate;
    return response;
}

} // namespace

ConvolutionReverb* ConvolutionReverb::Instance()
{
    static ConvolutionReverb instance;
    return &instance;
}

ConvolutionReverb::ConvolutionReverb() : builder_([this] { RunBuilder(); }) {}

ConvolutionReverb::~ConvolutionReverb()
{
    {
        std::lock_guard guard(lock_);
        stop_ = true;
    }
    builderWake_.notify_one();
    builder_.join();
}

bool ConvolutionReverb::LoadImpulseResponse(const std::wstring& path)
{
    loadError_.clear();
    DecodedFile decoded;
    const DecodeResult result = DecodeWhole(path, decoded);
    if (result != DecodeResult::Decoded) {
        loadError_ = RefusalText(result);
        return false;
    }
    auto response = std::make_shared<const ConvolutionResponse>(SplitChannels(decoded));
    {
        std::lock_guard guard(lock_);
        response_.swap(response);
        RequestEngine();
    }
    builderWake_.notify_one();
    hasResponse_ = true;
    return true;
}

bool ConvolutionReverb::Prepare(int sampleRate)
{
    // Every block asks: the audio thread takes the lock only when the rate changes.
    if (sampleRate == wantedRate_)
        return true;
    {
        std::lock_guard guard(lock_);
        if (sampleRate == wantedRate_)
            return true;
        wantedRate_ = sampleRate;
        if (!response_)
            return true;
        RequestEngine();
    }
    builderWake_.notify_one();
    return true;
}

// lock_ held.
void ConvolutionReverb::RequestEngine()
{
    ++wantedGeneration_;
    ready_ = false;
}

bool ConvolutionReverb::HasResponse() const
{
    return hasResponse_;
}

bool ConvolutionReverb::IsReady() const
{
    return ready_;
}

bool ConvolutionReverb::WaitUntilReady(std::chrono::milliseconds limit)
{
    std::unique_lock guard(lock_);
    return builtOne_.wait_for(guard, limit, [this] { return ready_.load(); });
}

bool ConvolutionReverb::Engaged()
{
    if (ready_)
        return true;
    heardDry_ = true;
    return false;
}

// Builds each engine asked for, newest first, and frees the ones Process gave back: both take far
// longer than a block of sound, so neither may happen on the audio thread.
void ConvolutionReverb::RunBuilder()
{
    std::unique_lock guard(lock_);
    for (;;) {
        builderWake_.wait(guard, [this] { return stop_ || retired_ || builtGeneration_ != wantedGeneration_; });
        if (stop_)
            return;
        std::unique_ptr<PartitionedConvolution> unused = std::move(retired_);
        const std::shared_ptr<const ConvolutionResponse> response = response_;
        const int rate = wantedRate_;
        const unsigned generation = wantedGeneration_;
        guard.unlock();
        unused.reset();
        std::unique_ptr<PartitionedConvolution> engine;
        if (generation != builtGeneration_)
            engine = EngineAtRate(*response, rate);
        guard.lock();
        if (!engine || generation != wantedGeneration_)
            continue;
        pending_.swap(engine);
        builtGeneration_ = generation;
        ready_ = true;
        builtOne_.notify_all();
        guard.unlock();
        engine.reset();
        guard.lock();
    }
}

// The audio thread's only wait-free step: a prepared engine replaces the one in use, which the
// builder frees. Skipped while the builder holds the lock or has not yet freed the last one.
void ConvolutionReverb::TakePreparedEngine()
{
    std::unique_lock guard(lock_, std::try_to_lock);
    if (!guard.owns_lock() || !pending_ || retired_)
        return;
    retired_ = std::move(active_);
    active_ = std::move(pending_);
    fadeInDone_ = heardDry_ ? 0 : -1;
    heardDry_ = false;
    if (retired_)
        builderWake_.notify_one();
}

// The wet part rises from nothing as the dry part falls to its share, both in straight lines.
void ConvolutionReverb::ProcessFadingIn(float* buffer, int frames, float wetGain, float wet)
{
    const int length = static_cast<int>(FadeInSeconds * active_->Rate());
    const int end = PartitionedConvolution::LatencyFrames + length;
    for (int done = 0; done < frames;) {
        const bool fading = fadeInDone_ >= 0;
        const int step = fading ? std::min({FadeStepFrames, frames - done, end - fadeInDone_}) : frames - done;
        const int faded = std::max(fadeInDone_ - PartitionedConvolution::LatencyFrames, 0);
        const float level = fading ? static_cast<float>(faded) / static_cast<float>(length) : 1.0f;
        active_->Process(buffer + 2 * done, step, wetGain * level, 1.0f - wet * level);
        if (fading)
            fadeInDone_ = fadeInDone_ + step < end ? fadeInDone_ + step : -1;
        done += step;
    }
}

void ConvolutionReverb::Process(float* buffer, int frames)
{
    TakePreparedEngine();
    if (!active_)
        return;
    const float wet = mix_ / 100.0f;
    const float wetGain = std::pow(10.0f, gain_ / 20.0f) * wet;
    if (fadeInDone_ >= 0)
        ProcessFadingIn(buffer, frames, wetGain, wet);
    else
        active_->Process(buffer, frames, wetGain, 1.0f - wet);
}
