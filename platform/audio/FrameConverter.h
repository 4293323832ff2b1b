#pragma once
// Decoded frames to interleaved floats in the one layout and rate a stream opened with. A file
// or radio stream may change its channel count, rate or sample format part-way (MP3s joined end
// to end, a station whose source changes): the converter is made again for each frame that
// differs from the one before, so the stream's own format never changes.
#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
}

struct AVFrame;
struct SwrContext;

namespace audio {

class FrameConverter {
public:
    // layout: the stream's (unspecified orders get the default for their count).
    FrameConverter(const AVChannelLayout& layout, std::uint32_t rate);
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    // Converts the frame and writes its frames into out from frame `at` on (out grows as
    // needed); returns how many it wrote. A remade converter first gives what the old one held.
    std::size_t Convert(const AVFrame& frame, std::vector<float>& out, std::size_t at);
    // What a resampling converter still holds, written as Convert writes; for the stream's end.
    std::size_t Drain(std::vector<float>& out, std::size_t at);
    // Forgets what the converter holds, for a seek.
    void Reset();
    // Frames of the stream's rate per frame of the last converted input's rate.
    double Ratio() const { return inRate_ > 0 ? static_cast<double>(rate_) / inRate_ : 1.0; }

private:
    bool Fits(const AVFrame& frame) const;
    bool Remake(const AVFrame& frame);
    std::size_t Run(const std::uint8_t* const* in, int samples, std::vector<float>& out, std::size_t at);

    AVChannelLayout layout_{};
    const std::uint32_t rate_;
    SwrContext* context_ = nullptr;
    AVChannelLayout inLayout_{};
    int inRate_ = 0;
    int inFormat_ = -1;
};

} // namespace audio
