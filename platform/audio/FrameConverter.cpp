/*
 * Converts decoded FFmpeg frames into interleaved floats in the stream's fixed layout and rate,
 * through one libswresample context. Convert checks each frame against the input format the
 * context was built for (Fits). On a mismatch it drains what the old context still buffers,
 * rebuilds the context (Remake), then runs the frame through Run. Run grows the output vector and
 * writes from a given frame offset on. Drain flushes buffered samples at the end and Reset
 * re-initialises the context for a seek. The context is null before the first frame and after a
 * failed rebuild.
 */
#include "platform/audio/FrameConverter.h"

#include "platform/audio/FfmpegLibrary.h"

namespace audio {
namespace {

// The target is uninitialised first, so a layout it already holds is released before being
// overwritten. An unspecified order gets the default layout for its channel count.
void CopyLayout(const AVChannelLayout& from, AVChannelLayout& to)
{
    LoadedFfmpeg().channelLayoutUninit(&to);
    if (from.order == AV_CHANNEL_ORDER_UNSPEC)
        LoadedFfmpeg().channelLayoutDefault(&to, from.nb_channels);
    else
        LoadedFfmpeg().channelLayoutCopy(&to, &from);
}

} // namespace

FrameConverter::FrameConverter(const AVChannelLayout& layout, std::uint32_t rate) : rate_(rate)
{
    CopyLayout(layout, layout_);
}

FrameConverter::~FrameConverter()
{
    LoadedFfmpeg().swrFree(&context_);
    LoadedFfmpeg().channelLayoutUninit(&layout_);
    LoadedFfmpeg().channelLayoutUninit(&inLayout_);
}

bool FrameConverter::Fits(const AVFrame& frame) const
{
    // A frame with an unspecified order matches on channel count alone, since inLayout_ then holds
    // the default layout, which a direct compare could reject.
    return context_ && frame.sample_rate == inRate_ && frame.format == inFormat_ &&
        frame.ch_layout.nb_channels == inLayout_.nb_channels &&
        (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC ||
            LoadedFfmpeg().channelLayoutCompare(&frame.ch_layout, &inLayout_) == 0);
}

bool FrameConverter::Remake(const AVFrame& frame)
{
    LoadedFfmpeg().swrFree(&context_);
    CopyLayout(frame.ch_layout, inLayout_);
    inRate_ = frame.sample_rate;
    inFormat_ = frame.format;
    if (LoadedFfmpeg().swrAllocSetOpts(&context_, &layout_, AV_SAMPLE_FMT_FLT, static_cast<int>(rate_), &inLayout_,
            static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr) < 0)
        return false;
    // A mono part of a stereo stream is heard on both sides at its own level, as a mono stream
    // is, rather than 3 dB down as FFmpeg's default mix puts it.
    if (inLayout_.nb_channels == 1 && layout_.nb_channels == 2) {
        const double both[2] = {1.0, 1.0};
        LoadedFfmpeg().swrSetMatrix(context_, both, 1);
    }
    // A failed init frees the context, so Fits fails on the next frame and a rebuild is tried
    // again.
    if (LoadedFfmpeg().swrInit(context_) < 0) {
        LoadedFfmpeg().swrFree(&context_);
        return false;
    }
    return true;
}

std::size_t FrameConverter::Run(const std::uint8_t* const* in, int samples, std::vector<float>& out,
    std::size_t at)
{
    // The room is an upper bound on output for this input plus what is buffered. For example
    // at=100, room=1152 and stereo grow out to (100+1152)*2 = 2504 floats.
    int room = LoadedFfmpeg().swrGetOutSamples(context_, samples);
    if (room <= 0)
        return 0;
    std::size_t chans = static_cast<std::size_t>(layout_.nb_channels);
    if (out.size() < (at + static_cast<std::size_t>(room)) * chans)
        out.resize((at + static_cast<std::size_t>(room)) * chans);
    auto* target = reinterpret_cast<std::uint8_t*>(out.data() + at * chans);
    int converted = LoadedFfmpeg().swrConvert(context_, &target, room, const_cast<const std::uint8_t**>(in), samples);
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
    // The frame's output is written after what the drain gave, so the two do not overlap.
    return drained + Run(frame.extended_data, frame.nb_samples, out, at + drained);
}

std::size_t FrameConverter::Drain(std::vector<float>& out, std::size_t at)
{
    // Only a context that still buffers samples is run, with null input, which makes swr_convert
    // flush them.
    if (!context_ || LoadedFfmpeg().swrGetDelay(context_, rate_) <= 0)
        return 0;
    return Run(nullptr, 0, out, at);
}

void FrameConverter::Reset()
{
    // Re-initialising drops buffered samples. If it fails, the context is freed and the next frame
    // rebuilds it.
    if (context_ && LoadedFfmpeg().swrInit(context_) < 0)
        LoadedFfmpeg().swrFree(&context_);
}

} // namespace audio
