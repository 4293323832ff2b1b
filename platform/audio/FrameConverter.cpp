#include "platform/audio/FrameConverter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

namespace audio {
namespace {

void CopyLayout(const AVChannelLayout& from, AVChannelLayout& to)
{
    av_channel_layout_uninit(&to);
    if (from.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&to, from.nb_channels);
    else
        av_channel_layout_copy(&to, &from);
}

} // namespace

FrameConverter::FrameConverter(const AVChannelLayout& layout, std::uint32_t rate) : rate_(rate)
{
    CopyLayout(layout, layout_);
}

FrameConverter::~FrameConverter()
{
    swr_free(&context_);
    av_channel_layout_uninit(&layout_);
    av_channel_layout_uninit(&inLayout_);
}

bool FrameConverter::Fits(const AVFrame& frame) const
{
    return context_ && frame.sample_rate == inRate_ && frame.format == inFormat_ &&
        frame.ch_layout.nb_channels == inLayout_.nb_channels &&
        (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC ||
            av_channel_layout_compare(&frame.ch_layout, &inLayout_) == 0);
}

bool FrameConverter::Remake(const AVFrame& frame)
{
    swr_free(&context_);
    CopyLayout(frame.ch_layout, inLayout_);
    inRate_ = frame.sample_rate;
    inFormat_ = frame.format;
    if (swr_alloc_set_opts2(&context_, &layout_, AV_SAMPLE_FMT_FLT, static_cast<int>(rate_), &inLayout_,
            static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr) < 0)
        return false;
    // A mono part of a stereo stream is heard on both sides at its own level, as a mono stream
    // is, rather than 3 dB down as FFmpeg's default mix puts it.
    if (inLayout_.nb_channels == 1 && layout_.nb_channels == 2) {
        const double both[2] = {1.0, 1.0};
        swr_set_matrix(context_, both, 1);
    }
    if (swr_init(context_) < 0) {
        swr_free(&context_);
        return false;
    }
    return true;
}

std::size_t FrameConverter::Run(const std::uint8_t* const* in, int samples, std::vector<float>& out,
    std::size_t at)
{
    int room = swr_get_out_samples(context_, samples);
    if (room <= 0)
        return 0;
    std::size_t chans = static_cast<std::size_t>(layout_.nb_channels);
    if (out.size() < (at + static_cast<std::size_t>(room)) * chans)
        out.resize((at + static_cast<std::size_t>(room)) * chans);
    auto* target = reinterpret_cast<std::uint8_t*>(out.data() + at * chans);
    int converted = swr_convert(context_, &target, room, const_cast<const std::uint8_t**>(in), samples);
    return converted > 0 ? static_cast<std::size_t>(converted) : 0;
}

std::size_t FrameConverter::Convert(const AVFrame& frame, std::vector<float>& out, std::size_t at)
{
    std::size_t drained = 0;
    if (!Fits(frame)) {
        if (context_)
            drained = Drain(out, at);
        if (!Remake(frame))
            return drained;
    }
    return drained + Run(frame.extended_data, frame.nb_samples, out, at + drained);
}

std::size_t FrameConverter::Drain(std::vector<float>& out, std::size_t at)
{
    if (!context_ || swr_get_delay(context_, rate_) <= 0)
        return 0;
    return Run(nullptr, 0, out, at);
}

void FrameConverter::Reset()
{
    if (context_ && swr_init(context_) < 0)
        swr_free(&context_);
}

} // namespace audio
