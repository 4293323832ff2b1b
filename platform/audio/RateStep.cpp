#include "platform/audio/RateStep.h"

namespace audio {
namespace {

constexpr std::size_t ResampleBlockFrames = 8192;

} // namespace

RateStep::RateStep(std::uint32_t chans) : chans_(chans)
{
    int error = 0;
    state_ = src_new(SRC_SINC_FASTEST, static_cast<int>(chans), &error);
    block_.resize(ResampleBlockFrames * chans);
}

RateStep::~RateStep()
{
    if (state_)
        src_delete(state_);
}

// Called until it gives false: first it steps past the conversion before (data_out is set once
// one was made), then converts once more. Without more input the converter gives what it can in
// a pass or two; at the last piece it goes on until its tail is out.
bool RateStep::Step(SRC_DATA& data)
{
    if (!state_)
        return false;
    if (data.data_out != nullptr) {
        data.data_in += data.input_frames_used * chans_;
        data.input_frames -= data.input_frames_used;
        if (data.output_frames_gen == 0 && (data.input_frames == 0 || data.input_frames_used == 0))
            return false;
    }
    data.data_out = block_.data();
    data.output_frames = static_cast<long>(ResampleBlockFrames);
    return src_process(state_, &data) == 0;
}

void RateStep::Reset()
{
    if (state_)
        src_reset(state_);
}

} // namespace audio
