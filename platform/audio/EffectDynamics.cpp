// The volume effect (a plain gain) and the compressor: feed-forward and stereo-linked, a peak
// level detector, the static curve above the threshold, attack and release smoothing of the gain
// in dB. The smoothing alone sets the attack and release times, so that the gain moves 63 % of
// the way in the set time.
#include <algorithm>
#include <cmath>

#include "platform/audio/AudioLibrary.h"
#include "platform/audio/EffectBase.h"
#include "platform/audio/EffectTypes.h"

namespace audio {
namespace {

class VolumeEffect final : public RecordEffect<BASS_BFX_VOLUME> {
public:
    explicit VolumeEffect(const ChannelFormat& format)
        : RecordEffect(format, {BASS_BFX_CHANALL, 1.0f})
    {
        Configure();
    }

private:
    bool Accepts(const BASS_BFX_VOLUME& record) const override
    {
        return std::isfinite(record.fVolume) && record.fVolume >= 0.0f;
    }

    void Configure() override
    {
        const int selector = record_.lChannel == BASS_BFX_CHANNONE ? BASS_BFX_CHANALL : record_.lChannel;
        channels_ = SelectedChannels(selector, format_.chans);
    }

    void Run(float* samples, std::size_t frames) override
    {
        const float gain = record_.fVolume;
        for (std::size_t frame = 0; frame < frames; ++frame) {
            for (std::uint32_t c = 0; c < format_.chans; ++c) {
                if (channels_ & (1u << c))
                    samples[frame * format_.chans + c] *= gain;
            }
        }
    }

    std::uint32_t channels_ = 0;
};

constexpr double SilenceDb = -200.0;
// The detector holds the peak of the last one to two spans of this length: long enough to span a
// half wave of 50 Hz, so that a steady tone is measured at its peak rather than at every point
// of its wave, and short beside any release time.
constexpr double PeakHoldMilliseconds = 5.0;

class CompressorEffect final : public RecordEffect<BASS_BFX_COMPRESSOR2> {
public:
    explicit CompressorEffect(const ChannelFormat& format)
        : RecordEffect(format, {5.0f, -15.0f, 3.0f, 20.0f, 200.0f, BASS_BFX_CHANALL})
    {
        Configure();
    }

private:
    bool Accepts(const BASS_BFX_COMPRESSOR2& record) const override
    {
        return InRange(record.fGain, -60, 60) && InRange(record.fThreshold, -60, 0) &&
            InRange(record.fRatio, 1, 1e6f) && InRange(record.fAttack, 0.01f, 1000) &&
            InRange(record.fRelease, 0.01f, 5000);
    }

    // A coefficient that brings a smoothed value 1 - 1/e of the way in the given time.
    double Coefficient(double milliseconds) const
    {
        return std::exp(-1000.0 / (milliseconds * format_.freq));
    }

    void Configure() override
    {
        channels_ = SelectedChannels(record_.lChannel, format_.chans);
        attack_ = Coefficient(record_.fAttack);
        release_ = Coefficient(record_.fRelease);
        slope_ = 1.0 / record_.fRatio - 1.0;
        holdFrames_ = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(format_.freq * PeakHoldMilliseconds / 1000.0));
    }

    // The gain change in dB that the static curve asks for at this peak level.
    double TargetDb(double peak) const
    {
        const double levelDb = peak > 0.0 ? 20.0 * std::log10(peak) : SilenceDb;
        const double over = levelDb - record_.fThreshold;
        return over > 0.0 ? over * slope_ : 0.0;
    }

    double FramePeak(const float* frame) const
    {
        double peak = 0.0;
        for (std::uint32_t c = 0; c < format_.chans; ++c) {
            if (channels_ & (1u << c))
                peak = std::max(peak, static_cast<double>(std::fabs(frame[c])));
        }
        return peak;
    }

    // The larger of the peaks of the span being filled and the one before it.
    double HeldPeak(double peak)
    {
        spanPeak_ = std::max(spanPeak_, peak);
        if (++spanFill_ >= holdFrames_) {
            lastSpanPeak_ = spanPeak_;
            spanPeak_ = 0.0;
            spanFill_ = 0;
        }
        return std::max(spanPeak_, lastSpanPeak_);
    }

    void Run(float* samples, std::size_t frames) override
    {
        for (std::size_t f = 0; f < frames; ++f) {
            float* frame = samples + f * format_.chans;
            const double target = TargetDb(HeldPeak(FramePeak(frame)));
            const double coefficient = target < reductionDb_ ? attack_ : release_;
            reductionDb_ = target + coefficient * (reductionDb_ - target);
            const float gain = static_cast<float>(DecibelsToGain(reductionDb_ + record_.fGain));
            for (std::uint32_t c = 0; c < format_.chans; ++c) {
                if (channels_ & (1u << c))
                    frame[c] *= gain;
            }
        }
    }

    std::uint32_t channels_ = 0;
    double attack_ = 0.0;
    double release_ = 0.0;
    double slope_ = 0.0;
    std::uint32_t holdFrames_ = 1;
    double spanPeak_ = 0.0;     // update thread: the detector's spans
    double lastSpanPeak_ = 0.0; // update thread
    std::uint32_t spanFill_ = 0; // update thread
    double reductionDb_ = 0.0; // update thread: the smoothed gain change, 0 or below
};

} // namespace

std::unique_ptr<ChannelEffect> MakeVolumeEffect(const ChannelFormat& format)
{
    return std::make_unique<VolumeEffect>(format);
}

std::unique_ptr<ChannelEffect> MakeCompressorEffect(const ChannelFormat& format)
{
    return std::make_unique<CompressorEffect>(format);
}

} // namespace audio
