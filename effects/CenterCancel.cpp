/*
 * Holds the program's one centre-cancel processor and runs its two paths, both in the caller's
 * buffers. Remove gathers frames into a window of size_ frames. Each time the window fills,
 * ProcessFrame applies a Hann window, transforms both channels and lowers the centre of each bin
 * with ScaleCentre. It then transforms back and overlap-adds the result into a ring of twice the
 * window. The window then slides by a hop and output is read from the ring. Narrow scales the side
 * signal sample by sample, with no state. Follow and Clear reset the Remove path's buffers so it
 * starts over silent.
 */
#include "effects/CenterCancel.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "effects/FftRadix2.h"
#include "effects/SampleConvert.h"

namespace {

// Only CreateInstance fills this, so Instance stays null until the first centre-cancel call.
std::unique_ptr<CenterCancelProcessor> TheProcessor; // update thread

constexpr float Pi = std::numbers::pi_v<float>;

// A squared Hann window summed at a hop of size/4 gives 4 x 0.375 = 1.5: this scale brings what
// the gain leaves alone back to its own level.
constexpr float HannSquaredShare = 0.375f;

float Magnitude(std::complex<float> value)
{
    return std::abs(value);
}

} // namespace

CenterCancelProcessor* CenterCancelProcessor::Instance()
{
    return TheProcessor.get();
}

void CenterCancelProcessor::CreateInstance(int sampleRate)
{
    // A later stream at another rate keeps the first stream's instance.
    if (TheProcessor)
        return;
    TheProcessor = std::make_unique<CenterCancelProcessor>();
    // The window is fixed at 4096 frames, so the hop is 1024 frames.
    TheProcessor->Init(sampleRate, 4096);
}

bool CenterCancelProcessor::Init(int sampleRate, int size)
{
    sampleRate_ = sampleRate;
    size_ = size;
    hop_ = size / 4;
    spectrumL_.assign(size, {});
    spectrumR_.assign(size, {});
    window_.resize(size);
    for (int i = 0; i < size; ++i)
        window_[i] = (1.0f - std::cos(2.0f * Pi * i / (size - 1))) * 0.5f;
    Clear();
    ready_ = true;
    return true;
}

void CenterCancelProcessor::Follow(std::uint32_t dsp)
{
    if (dsp == dsp_)
        return;
    dsp_ = dsp;
    // Only a change of handle resets the buffers; the same handle on every call keeps the
    // overlap-add running across buffers.
    Clear();
}

// Same sizes as before: assign reuses the storage, so this never allocates on the update thread
// once Init has run.
void CenterCancelProcessor::Clear()
{
    inputL_.assign(size_, 0.0f);
    inputR_.assign(size_, 0.0f);
    ringL_.assign(2 * static_cast<std::size_t>(size_), 0.0f);
    ringR_.assign(2 * static_cast<std::size_t>(size_), 0.0f);
    inputFill_ = 0;
    readPosition_ = 0;
    framesReady_ = 0;
}

void CenterCancelProcessor::ProcessFloat(const float* source, int frames, float* destination, int& framesWritten)
{
    framesWritten = frames;
    // 0 passes through, -1 .. 0 takes the time-domain Narrow path, and above 0 takes the spectral
    // Remove path.
    if (!ready_ || amount_ == 0.0f)
        std::copy(source, source + 2 * frames, destination);
    else if (amount_ < 0.0f)
        Narrow(source, frames, destination);
    else
        Remove(source, frames, destination);
}

void CenterCancelProcessor::ProcessInt16(const std::int16_t* source, int frames, std::int16_t* destination,
    int& framesWritten)
{
    const std::size_t samples = 2 * static_cast<std::size_t>(frames);
    // Passing through untouched keeps 16-bit samples exact, which the trip through floats would not.
    if (!ready_ || amount_ == 0.0f) {
        std::copy(source, source + samples, destination);
        framesWritten = frames;
        return;
    }
    // The scratch buffers only grow, so a shorter buffer after a longer one reuses the storage.
    if (scratchIn_.size() < samples) {
        scratchIn_.resize(samples);
        scratchOut_.resize(samples);
    }
    Int16ToFloats(source, samples, scratchIn_.data());
    ProcessFloat(scratchIn_.data(), frames, scratchOut_.data(), framesWritten);
    FloatsToInt16(scratchOut_.data(), 2 * static_cast<std::size_t>(framesWritten), destination);
}

void CenterCancelProcessor::Narrow(const float* source, int frames, float* destination) const
{
    // keep scales the side: amount -0.5 halves the side and -1 leaves both channels at the mid,
    // giving mono.
    const float keep = 1.0f + amount_;
    for (int i = 0; i < frames; ++i) {
        const float left = Finite(source[2 * i]);
        const float right = Finite(source[2 * i + 1]);
        const float mid = (left + right) * 0.5f;
        destination[2 * i] = (left - mid) * keep + mid;
        destination[2 * i + 1] = (right - mid) * keep + mid;
    }
}

void CenterCancelProcessor::Remove(const float* source, int frames, float* destination)
{
    const int ringSize = 2 * size_;
    for (int i = 0; i < frames; ++i) {
        inputL_[inputFill_] = Finite(source[2 * i]);
        inputR_[inputFill_] = Finite(source[2 * i + 1]);
        // A full window triggers one transform. Sliding the last size - hop frames to the front
        // means the next transform comes after only hop new frames, so frames overlap by three
        // quarters.
        if (++inputFill_ == size_) {
            ProcessFrame();
            std::copy(inputL_.begin() + hop_, inputL_.end(), inputL_.begin());
            std::copy(inputR_.begin() + hop_, inputR_.end(), inputR_.begin());
            inputFill_ = size_ - hop_;
        }
        // Before the first transform nothing is in the ring, so output is silent for the first
        // size - 1 frames.
        if (framesReady_ <= 0) {
            destination[2 * i] = 0.0f;
            destination[2 * i + 1] = 0.0f;
            continue;
        }
        const int index = readPosition_ % ringSize;
        destination[2 * i] = ringL_[index];
        destination[2 * i + 1] = ringR_[index];
        // Each read cell is zeroed so that a later frame's overlap-add into that position starts
        // from nothing.
        ringL_[index] = 0.0f;
        ringR_[index] = 0.0f;
        readPosition_ = (readPosition_ + 1) % ringSize;
        --framesReady_;
    }
}

void CenterCancelProcessor::ProcessFrame()
{
    for (int i = 0; i < size_; ++i) {
        spectrumL_[i] = {inputL_[i] * window_[i], 0.0f};
        spectrumR_[i] = {inputR_[i] * window_[i], 0.0f};
    }
    FftRadix2(spectrumL_.data(), size_, false);
    FftRadix2(spectrumR_.data(), size_, false);
    // Only bins 0 .. size/2 are scaled, and ScaleCentre mirrors each into the upper half.
    for (int bin = 0; bin <= size_ / 2; ++bin)
        ScaleCentre(bin);
    FftRadix2(spectrumL_.data(), size_, true);
    FftRadix2(spectrumR_.data(), size_, true);
    OverlapAdd();
}

// How much of a bin is centre: mostly the share of the mid signal, partly how closely the two
// channels agree in phase.
void CenterCancelProcessor::ScaleCentre(int bin)
{
    const std::complex<float> left = spectrumL_[bin];
    const std::complex<float> right = spectrumR_[bin];
    const std::complex<float> mid = (left + right) * 0.5f;
    const std::complex<float> side = (left - right) * 0.5f;
    const float total = Magnitude(mid) + Magnitude(side);
    if (total < 1e-10f)
        return;
    const float share = Magnitude(mid) / (total + 1e-10f);
    float phase = std::atan2(left.imag(), left.real()) - std::atan2(right.imag(), right.real());
    // The difference of two angles lies in -2 pi .. 2 pi; it is wrapped into -pi .. pi. The cosine
    // itself would not change, but the wrapped phase is in a definite range.
    while (phase > Pi)
        phase -= 2.0f * Pi;
    while (phase < -Pi)
        phase += 2.0f * Pi;
    const float centre = (std::cos(phase) * 0.5f + 0.5f) * 0.3f + share * 0.7f;
    const float gain = std::max(1.0f - centre * std::abs(amount_), 0.0f);
    spectrumL_[bin] = gain * mid + side;
    spectrumR_[bin] = gain * mid - side;
    // Mirroring the conjugate keeps the spectrum of a real signal, so the inverse transform stays
    // real. Bins 0 and size/2 have no mirror of their own.
    if (bin > 0 && bin < size_ / 2) {
        spectrumL_[size_ - bin] = std::conj(spectrumL_[bin]);
        spectrumR_[size_ - bin] = std::conj(spectrumR_[bin]);
    }
}

void CenterCancelProcessor::OverlapAdd()
{
    // With the fixed sizes: 4096 / 1024 = 4 overlaps, 4 x 0.375 = 1.5, so the scale is about
    // 0.667.
    const float scale = 1.0f / (static_cast<float>(size_ / hop_) * HannSquaredShare);
    const int ringSize = 2 * size_;
    for (int j = 0; j < size_; ++j) {
        // The frame is added starting at the next frame to be read, so its first hop frames become
        // ready now and the rest overlap the following frames.
        const int index = (readPosition_ + j) % ringSize;
        ringL_[index] += spectrumL_[j].real() * window_[j] * scale;
        ringR_[index] += spectrumR_[j].real() * window_[j] * scale;
    }
    framesReady_ += hop_;
}
