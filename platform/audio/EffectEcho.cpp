// The echo: one delay line per channel with feedback; in stereo mode each repeat is fed back
// into the neighbouring channel's line, so repeats alternate between the two sides.
#include <algorithm>
#include <cmath>

#include "platform/audio/AudioLibrary.h"
#include "platform/audio/EffectBase.h"
#include "platform/audio/EffectTypes.h"

namespace audio {
namespace {

constexpr float MaxDelaySeconds = 6.0f;

class EchoEffect final : public RecordEffect<BASS_BFX_ECHO4> {
public:
    explicit EchoEffect(const ChannelFormat& format)
        : RecordEffect(format, {0.8f, 0.5f, 0.5f, 0.5f, 0, BASS_BFX_CHANALL}),
          capacity_(static_cast<std::size_t>(std::ceil(MaxDelaySeconds * format.freq)) + 1),
          lines_(capacity_ * format.chans, 0.0f)
    {
        Configure();
    }

private:
    bool Accepts(const BASS_BFX_ECHO4& record) const override
    {
        return InRange(record.fDryMix, -2, 2) && InRange(record.fWetMix, -2, 2) && InRange(record.fFeedback, -1, 1) &&
            InRange(record.fDelay, 0, MaxDelaySeconds);
    }

    void Configure() override
    {
        channels_ = SelectedChannels(record_.lChannel, format_.chans);
        const auto frames = static_cast<std::size_t>(std::lround(record_.fDelay * format_.freq));
        delay_ = std::clamp<std::size_t>(frames, 1, capacity_ - 1);
    }

    // The channel whose repeat feeds this one: its pair partner in stereo mode (0 with 1, 2 with
    // 3, ...), else itself; a partner that is not selected does not echo, so it stays itself too.
    std::uint32_t FeedbackSource(std::uint32_t c) const
    {
        if (!record_.bStereo)
            return c;
        const std::uint32_t partner = c ^ 1u;
        return partner < format_.chans && (channels_ & (1u << partner)) ? partner : c;
    }

    void Run(float* samples, std::size_t frames) override
    {
        const std::uint32_t chans = format_.chans;
        for (std::size_t f = 0; f < frames; ++f) {
            const std::size_t read = (write_ + capacity_ - delay_) % capacity_;
            float* frame = samples + f * chans;
            for (std::uint32_t c = 0; c < chans; ++c) {
                if (!(channels_ & (1u << c)))
                    continue;
                const float repeat = lines_[read * chans + c];
                const float fed = lines_[read * chans + FeedbackSource(c)];
                lines_[write_ * chans + c] = frame[c] + record_.fFeedback * fed;
                frame[c] = record_.fDryMix * frame[c] + record_.fWetMix * repeat;
            }
            write_ = (write_ + 1) % capacity_;
        }
    }

    const std::size_t capacity_; // frames of each line: the longest delay the record allows
    std::vector<float> lines_;   // interleaved like the channel; update thread
    std::size_t write_ = 0;      // update thread
    std::size_t delay_ = 1;
    std::uint32_t channels_ = 0;
};

} // namespace

std::unique_ptr<ChannelEffect> MakeEchoEffect(const ChannelFormat& format)
{
    return std::make_unique<EchoEffect>(format);
}

} // namespace audio
