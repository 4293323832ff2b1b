#pragma once
// One mono source rendered for two ears: uniformly partitioned overlap-save convolution with the
// response pair of the nearest measured direction, in blocks of a fixed size. When the direction
// changes, the block is rendered with the old and the new pair and crossfaded, so a moving source
// does not click. Everything is allocated at creation; Render allocates nothing.
#include <complex>
#include <memory>
#include <vector>

#include "platform/phonon/HrtfSet.h"

struct kiss_fftr_state;

class BinauralEffect {
public:
    // Null when the block size is not even and positive or memory runs out.
    static std::unique_ptr<BinauralEffect> Create(const HrtfSet& hrtf, int blockSize);
    ~BinauralEffect();

    int BlockSize() const { return block_; }
    // blockSize samples of input to blockSize samples per ear; blend 1 fully rendered, 0 the
    // input on both ears.
    void Render(const float* input, float x, float y, float z, float blend, float* left, float* right);

private:
    using Spectrum = std::complex<float>;
    struct Filters {
        int direction = -1;
        std::vector<Spectrum> ears[2]; // partition, bin
    };

    BinauralEffect(const HrtfSet& hrtf, int blockSize);
    void LoadFilters(Filters& filters, int direction);
    void PushInput(const float* input);
    void Convolve(const Filters& filters, int ear, float* out);

    const HrtfSet& hrtf_;
    int block_;
    int bins_;
    int partitions_;
    kiss_fftr_state* forward_ = nullptr;
    kiss_fftr_state* inverse_ = nullptr;
    Filters current_, previous_;
    std::vector<Spectrum> inputSpectra_; // a ring of the last partitions_ input spectra
    int head_ = 0;
    std::vector<float> history_;  // the previous input block
    std::vector<float> time_;     // 2 x block
    std::vector<Spectrum> sum_;   // bins
    std::vector<float> oldOut_, newOut_;
};
