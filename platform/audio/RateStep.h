#pragma once
// Sample-rate conversion over libsamplerate for a stream handed over in pieces: what the
// converter still holds comes out when the last piece is marked.
#include <cstdint>
#include <vector>

#include <samplerate.h>

namespace audio {

class RateStep {
public:
    // All allocation happens here.
    explicit RateStep(std::uint32_t chans);
    ~RateStep();
    RateStep(const RateStep&) = delete;
    RateStep& operator=(const RateStep&) = delete;

    bool Ready() const { return state_ != nullptr; }

    // Converts frames of interleaved floats by ratio (output rate over input rate) and hands each
    // converted block to sink(const float* block, std::size_t frames). With last, the
    // converter's tail follows and the next call starts a new stream.
    template <typename Sink>
    void Convert(const float* in, std::size_t frames, double ratio, bool last, Sink&& sink)
    {
        SRC_DATA data{};
        data.data_in = in;
        data.input_frames = static_cast<long>(frames);
        data.src_ratio = ratio;
        data.end_of_input = last ? 1 : 0;
        while (Step(data))
            sink(static_cast<const float*>(block_.data()), static_cast<std::size_t>(data.output_frames_gen));
        if (last)
            Reset();
    }

    // Forgets what the converter holds, for a seek.
    void Reset();

private:
    // One conversion into block_; false when nothing more comes of the input given.
    bool Step(SRC_DATA& data);

    const std::uint32_t chans_;
    SRC_STATE* state_ = nullptr;
    std::vector<float> block_;
};

// Converts at a fixed ratio and appends the output to out, for callers that gather it.
inline void ConvertInto(RateStep& step, const float* in, std::size_t frames, double ratio, bool last,
    std::uint32_t chans, std::vector<float>& out)
{
    step.Convert(in, frames, ratio, last, [&](const float* block, std::size_t n) {
        out.insert(out.end(), block, block + n * chans);
    });
}

} // namespace audio
