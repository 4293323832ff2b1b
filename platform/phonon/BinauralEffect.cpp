/*
 * Renders one mono block to two ears by partitioned overlap-save convolution with the head-related
 * responses of the direction nearest the source. Create checks the block size and the FFT plans.
 * Render picks the direction and reloads the filter spectra only when it changes. It then pushes
 * the input block's spectrum into a ring, convolves each ear, and crossfades from the previous
 * filters over one block. time_ is scratch shared by LoadFilters, PushInput and Convolve.
 */
#include "platform/phonon/BinauralEffect.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <new>

std::unique_ptr<BinauralEffect> BinauralEffect::Create(const HrtfSet& hrtf, int blockSize)
{
    // Returns null for a non-positive or odd block size, or when the object or an FFT plan cannot
    // be allocated.
    if (blockSize <= 0 || blockSize % 2 != 0)
        return nullptr;
    std::unique_ptr<BinauralEffect> effect(new (std::nothrow) BinauralEffect(hrtf, blockSize));
    if (!effect || effect->forward_ == nullptr || effect->inverse_ == nullptr)
        return nullptr;
    return effect;
}

BinauralEffect::BinauralEffect(const HrtfSet& hrtf, int blockSize)
    : hrtf_(hrtf), block_(blockSize), bins_(blockSize + 1),
      partitions_((hrtf.Length() + blockSize - 1) / blockSize)
{
    forward_ = kiss_fftr_alloc(2 * block_, 0, nullptr, nullptr);
    inverse_ = kiss_fftr_alloc(2 * block_, 1, nullptr, nullptr);
    for (Filters* filters : {&current_, &previous_})
        for (auto& ear : filters->ears)
            ear.assign(static_cast<std::size_t>(partitions_) * bins_, {});
    inputSpectra_.assign(static_cast<std::size_t>(partitions_) * bins_, {});
    history_.assign(block_, 0.0f);
    time_.assign(2 * static_cast<std::size_t>(block_), 0.0f);
    sum_.assign(bins_, {});
    oldOut_.assign(block_, 0.0f);
    newOut_.assign(block_, 0.0f);
}

BinauralEffect::~BinauralEffect()
{
    kiss_fftr_free(forward_);
    kiss_fftr_free(inverse_);
}

// Each partition of the response, zero-padded to twice the block, in the frequency domain.
void BinauralEffect::LoadFilters(Filters& filters, int direction)
{
    filters.direction = direction;
    for (int ear = 0; ear < 2; ++ear) {
        const float* response = hrtf_.Response(direction, ear);
        for (int p = 0; p < partitions_; ++p) {
            // Zeroing pads both the short last partition and the second half, which keeps the
            // circular convolution from wrapping taps around.
            std::fill(time_.begin(), time_.end(), 0.0f);
            const int start = p * block_;
            const int count = std::min(block_, hrtf_.Length() - start);
            std::copy(response + start, response + start + count, time_.begin());
            kiss_fftr(forward_, time_.data(),
                reinterpret_cast<kiss_fft_cpx*>(filters.ears[ear].data() + static_cast<std::size_t>(p) * bins_));
        }
    }
}

// Overlap-save: the spectrum of the previous block followed by this one.
void BinauralEffect::PushInput(const float* input)
{
    // The window is the previous block followed by this one, and history_ keeps this block for the
    // next call; the first call sees zeros before it.
    std::copy(history_.begin(), history_.end(), time_.begin());
    std::copy(input, input + block_, time_.begin() + block_);
    std::copy(input, input + block_, history_.begin());
    // head_ moves before the write, so it always indexes the newest spectrum, and the slot it
    // overwrites held the oldest.
    head_ = (head_ + 1) % partitions_;
    kiss_fftr(forward_, time_.data(),
        reinterpret_cast<kiss_fft_cpx*>(inputSpectra_.data() + static_cast<std::size_t>(head_) * bins_));
}

// The newest input meets partition 0, the one before it partition 1, and so on.
void BinauralEffect::Convolve(const Filters& filters, int ear, float* out)
{
    std::fill(sum_.begin(), sum_.end(), Spectrum{});
    for (int p = 0; p < partitions_; ++p) {
        // Example with 4 partitions and head_ 1: p 2 reads slot 3, the input from two blocks back.
        const int slot = (head_ - p + partitions_) % partitions_;
        const Spectrum* in = inputSpectra_.data() + static_cast<std::size_t>(slot) * bins_;
        const Spectrum* h = filters.ears[ear].data() + static_cast<std::size_t>(p) * bins_;
        for (int b = 0; b < bins_; ++b) {
            const float re = in[b].real() * h[b].real() - in[b].imag() * h[b].imag();
            const float im = in[b].real() * h[b].imag() + in[b].imag() * h[b].real();
            sum_[b] += Spectrum(re, im);
        }
    }
    kiss_fftri(inverse_, reinterpret_cast<const kiss_fft_cpx*>(sum_.data()), time_.data());
    // kiss_fftri is unscaled, so the result is divided by the FFT length of 2*block. Only the
    // second half is free of wrap-around, and only it is kept.
    const float scale = 1.0f / static_cast<float>(2 * block_);
    for (int i = 0; i < block_; ++i)
        out[i] = time_[block_ + i] * scale;
}

void BinauralEffect::Render(const float* input, float x, float y, float z, float blend, float* left, float* right)
{
    const int direction = hrtf_.Nearest(x, y, z);
    // There is no crossfade on the first block, when no filters were loaded yet.
    const bool moved = current_.direction >= 0 && direction != current_.direction;
    if (direction != current_.direction) {
        // The swap keeps the old filters in previous_ for the fade instead of reloading them.
        std::swap(current_, previous_);
        LoadFilters(current_, direction);
    }
    PushInput(input);
    float* ears[2] = {left, right};
    for (int ear = 0; ear < 2; ++ear) {
        Convolve(current_, ear, newOut_.data());
        if (moved)
            Convolve(previous_, ear, oldOut_.data());
        for (int i = 0; i < block_; ++i) {
            // The fade rises linearly to 1; with block 4 the new filters weigh 0.25, 0.5, 0.75 and
            // 1.
            const float fade = moved ? static_cast<float>(i + 1) / block_ : 1.0f;
            const float rendered = newOut_[i] * fade + (moved ? oldOut_[i] * (1.0f - fade) : 0.0f);
            // blend mixes the rendered signal with the dry input: 1 is fully rendered, and 0
            // passes the input through.
            ears[ear][i] = rendered * blend + input[i] * (1.0f - blend);
        }
    }
}
