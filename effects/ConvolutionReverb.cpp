#include "effects/ConvolutionReverb.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>

#include "core/Translation.h"
#include "effects/FftRadix2.h"
#include "effects/SampleConvert.h"
#include "platform/audio/AudioLibrary.h"

// The response as decoded at its own rate, and its partition spectra at the rate it was made for.
struct ConvolutionResponse {
    std::vector<float> sourceLeft, sourceRight;
    int sourceRate = 44100;
    int rate = 44100;
    int partitions = 0;
    std::vector<std::complex<float>> spectraLeft, spectraRight;
};

namespace {

constexpr int FftSize = 2048;
constexpr int PartitionSize = 1024;
constexpr std::uint64_t MaxDecodedBytes = 104857600;
constexpr double MaxResponseSeconds = 20.0;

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

// Each partition's samples, zero-padded to the FFT size and transformed.
std::vector<std::complex<float>> PartitionSpectra(const std::vector<float>& samples, int partitions)
{
    std::vector<std::complex<float>> spectra(static_cast<std::size_t>(partitions) * FftSize);
    for (int k = 0; k < partitions; ++k) {
        std::complex<float>* spectrum = spectra.data() + static_cast<std::size_t>(k) * FftSize;
        for (int i = 0; i < PartitionSize; ++i) {
            const std::size_t at = static_cast<std::size_t>(k) * PartitionSize + i;
            spectrum[i] = {at < samples.size() ? samples[at] : 0.0f, 0.0f};
        }
        FftRadix2(spectrum, FftSize, false);
    }
    return spectra;
}

// A copy of the response made ready for this rate.
std::shared_ptr<ConvolutionResponse> AtRate(const ConvolutionResponse& source, int rate)
{
    auto response = std::make_shared<ConvolutionResponse>();
    response->sourceLeft = source.sourceLeft;
    response->sourceRight = source.sourceRight;
    response->sourceRate = source.sourceRate;
    response->rate = rate;
    const std::vector<float> left = Resampled(source.sourceLeft, source.sourceRate, rate);
    const std::vector<float> right = Resampled(source.sourceRight, source.sourceRate, rate);
    response->partitions = static_cast<int>((std::max(left.size(), right.size()) + PartitionSize - 1) / PartitionSize);
    response->spectraLeft = PartitionSpectra(left, response->partitions);
    response->spectraRight = PartitionSpectra(right, response->partitions);
    return response;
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

void MultiplyAdd(std::complex<float>* sum, const std::complex<float>* a, const std::complex<float>* b)
{
    for (int bin = 0; bin < FftSize; ++bin) {
        const float re = a[bin].real() * b[bin].real() - a[bin].imag() * b[bin].imag();
        const float im = a[bin].real() * b[bin].imag() + a[bin].imag() * b[bin].real();
        sum[bin] += std::complex<float>(re, im);
    }
}

} // namespace

ConvolutionReverb* ConvolutionReverb::Instance()
{
    static ConvolutionReverb instance;
    return &instance;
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
    int rate = 0;
    {
        std::lock_guard guard(lock_);
        rate = sampleRate_;
    }
    std::shared_ptr<const ConvolutionResponse> response = AtRate(SplitChannels(decoded), rate);
    {
        std::lock_guard guard(lock_);
        response_.swap(response);
        ready_ = false;
    }
    return true;
}

bool ConvolutionReverb::Prepare(int sampleRate)
{
    std::shared_ptr<const ConvolutionResponse> current;
    {
        std::lock_guard guard(lock_);
        current = response_;
    }
    // Resampling and transforming a long response takes a while: done aside, then swapped in,
    // unless a new response was loaded meanwhile (that one is made for this rate already).
    std::shared_ptr<const ConvolutionResponse> resampled;
    if (current && current->rate != sampleRate)
        resampled = AtRate(*current, sampleRate);
    std::lock_guard guard(lock_);
    if (resampled && response_ == current)
        response_.swap(resampled);
    sampleRate_ = sampleRate;
    const int partitions = response_ ? response_->partitions : 0;
    for (Channel* channel : {&left_, &right_}) {
        channel->block.resize(PartitionSize);
        channel->delay.resize(static_cast<std::size_t>(partitions) * FftSize);
        channel->output.resize(2 * PartitionSize);
        channel->accumulator.resize(FftSize);
    }
    inputFill_ = 0;
    head_ = 0;
    // A response loaded while this ran may be for the old rate: the next Prepare converts it.
    ready_ = !response_ || response_->rate == sampleRate;
    return true;
}

bool ConvolutionReverb::HasResponse() const
{
    std::lock_guard guard(lock_);
    return response_ != nullptr;
}

bool ConvolutionReverb::IsReady() const
{
    std::lock_guard guard(lock_);
    return ready_;
}

void ConvolutionReverb::Process(float* buffer, int frames)
{
    std::unique_lock guard(lock_, std::try_to_lock);
    if (!guard.owns_lock() || !ready_ || !response_ || response_->partitions == 0)
        return;
    const float gain = std::pow(10.0f, gain_ / 20.0f);
    const float wet = mix_ / 100.0f;
    const float dry = 1.0f - wet;
    for (int i = 0; i < frames; ++i) {
        const float left = Finite(buffer[2 * i]);
        const float right = Finite(buffer[2 * i + 1]);
        left_.block[inputFill_] = left;
        right_.block[inputFill_] = right;
        buffer[2 * i] = gain * left_.output[inputFill_] * wet + left * dry;
        buffer[2 * i + 1] = gain * right_.output[inputFill_] * wet + right * dry;
        if (++inputFill_ == PartitionSize) {
            ConvolveBlock();
            inputFill_ = 0;
        }
    }
}

void ConvolutionReverb::ConvolveBlock()
{
    ConvolveChannel(left_, response_->spectraLeft);
    ConvolveChannel(right_, response_->spectraRight);
    head_ = (head_ + 1) % response_->partitions;
}

// The newest block meets partition 0, the one before it partition 1, and so on.
void ConvolutionReverb::ConvolveChannel(Channel& channel, const std::vector<std::complex<float>>& spectra)
{
    const int partitions = response_->partitions;
    std::complex<float>* newest = channel.delay.data() + static_cast<std::size_t>(head_) * FftSize;
    for (int i = 0; i < PartitionSize; ++i) {
        newest[i] = {channel.block[i], 0.0f};
        newest[PartitionSize + i] = {};
    }
    FftRadix2(newest, FftSize, false);
    std::fill(channel.accumulator.begin(), channel.accumulator.end(), std::complex<float>{});
    for (int j = 0; j < partitions; ++j) {
        const int index = (partitions + head_ - j) % partitions;
        MultiplyAdd(channel.accumulator.data(), channel.delay.data() + static_cast<std::size_t>(index) * FftSize,
            spectra.data() + static_cast<std::size_t>(j) * FftSize);
    }
    FftRadix2(channel.accumulator.data(), FftSize, true);
    for (int k = 0; k < PartitionSize; ++k) {
        channel.output[k] = channel.output[PartitionSize + k] + channel.accumulator[k].real();
        channel.output[PartitionSize + k] = channel.accumulator[PartitionSize + k].real();
    }
}
