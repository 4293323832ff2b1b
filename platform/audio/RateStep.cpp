#include "platform/audio/RateStep.h"

namespace audio {
namespace {

constexpr std::size_t BlockFrames = 4096;

} // namespace

RateStep::RateStep(std::uint32_t chans, double ratio) : chans_(chans), ratio_(ratio)
{
    int error = 0;
    state_ = src_new(SRC_SINC_FASTEST, static_cast<int>(chans), &error);
    block_.resize(BlockFrames * chans);
}

RateStep::~RateStep()
{
    if (state_)
        src_delete(state_);
}

void RateStep::Convert(const float* in, std::size_t frames, bool last, std::vector<float>& out)
{
    if (!state_)
        return;
    SRC_DATA data{};
    data.data_in = in;
    data.input_frames = static_cast<long>(frames);
    data.src_ratio = ratio_;
    data.end_of_input = last ? 1 : 0;
    for (;;) {
        data.data_out = block_.data();
        data.output_frames = static_cast<long>(BlockFrames);
        if (src_process(state_, &data) != 0)
            break;
        out.insert(out.end(), block_.begin(), block_.begin() + data.output_frames_gen * chans_);
        data.data_in += data.input_frames_used * chans_;
        data.input_frames -= data.input_frames_used;
        // Without more input the converter gives what it can in one pass; at the last piece it
        // is called until its tail is out.
        if (data.output_frames_gen == 0 && (data.input_frames == 0 || data.input_frames_used == 0))
            break;
    }
    if (last)
        src_reset(state_);
}

void RateStep::Reset()
{
    if (state_)
        src_reset(state_);
}

} // namespace audio
