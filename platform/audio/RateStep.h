#pragma once
// A fixed-ratio sample-rate conversion over libsamplerate for a stream handed over in pieces:
// what the converter still holds comes out when the last piece is marked.
#include <cstdint>
#include <vector>

#include <samplerate.h>

namespace audio {

class RateStep {
public:
    // ratio is the output rate over the input rate.
    RateStep(std::uint32_t chans, double ratio);
    ~RateStep();
    RateStep(const RateStep&) = delete;
    RateStep& operator=(const RateStep&) = delete;

    // Converts frames of interleaved floats and appends the result to out. With last, the
    // converter's tail follows and the next call starts a new stream.
    void Convert(const float* in, std::size_t frames, bool last, std::vector<float>& out);
    // Forgets what the converter holds, for a seek.
    void Reset();

private:
    const std::uint32_t chans_;
    const double ratio_;
    SRC_STATE* state_ = nullptr;
    std::vector<float> block_;
};

} // namespace audio
