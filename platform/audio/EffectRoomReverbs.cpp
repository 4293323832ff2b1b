// The two reverbs of the DirectX kind. DX8 reverb: the input (at its gain) plus a feedback delay
// network's tail at the reverb mix. I3DL2 reverb: early-reflection taps after the reflections
// delay, the network's tail after the reverb delay, both at the room level, darkened by the room's
// high-frequency level, beside the unchanged input.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/audio/AudioLibrary.h"
#include "platform/audio/EffectBase.h"
#include "platform/audio/EffectReverbNetwork.h"
#include "platform/audio/EffectTypes.h"

namespace audio {
namespace {

// The DX8 record has no reference frequency for its high-frequency ratio; treble is taken here.
constexpr double Dx8ReferenceHz = 5000.0;

double MonoInput(const float* frame, std::uint32_t chans)
{
    double sum = 0.0;
    for (std::uint32_t c = 0; c < chans; ++c)
        sum += frame[c];
    return sum / chans;
}

// Even channels take the left side, odd ones the right; a mono channel hears both.
double SideFor(std::uint32_t channel, std::uint32_t chans, double left, double right)
{
    if (chans == 1)
        return 0.5 * (left + right);
    return channel % 2 == 0 ? left : right;
}

// Each frame: the channels' mono mix goes to wet (which gives the two sides of the reverb), and
// each channel becomes its dry sample at dryGain plus its side.
template <typename Wet>
void MixReverb(float* samples, std::size_t frames, std::uint32_t chans, double dryGain, Wet&& wet)
{
    for (std::size_t f = 0; f < frames; ++f) {
        float* frame = samples + f * chans;
        double left = 0.0;
        double right = 0.0;
        wet(MonoInput(frame, chans), left, right);
        for (std::uint32_t c = 0; c < chans; ++c)
            frame[c] = static_cast<float>(frame[c] * dryGain + SideFor(c, chans, left, right));
    }
}

class Dx8ReverbEffect final : public RecordEffect<BASS_DX8_REVERB> {
public:
    explicit Dx8ReverbEffect(const ChannelFormat& format)
        : RecordEffect(format, {0.0f, 0.0f, 1000.0f, 0.001f}), network_(format.freq)
    {
        Configure();
    }

private:
    bool Accepts(const BASS_DX8_REVERB& record) const override
    {
        return InRange(record.fInGain, -96, 0) && InRange(record.fReverbMix, -96, 0) &&
            InRange(record.fReverbTime, 0.001f, 3000) && InRange(record.fHighFreqRTRatio, 0.001f, 0.999f);
    }

    void Configure() override
    {
        inGain_ = DecibelsToGain(record_.fInGain);
        mixGain_ = DecibelsToGain(record_.fReverbMix);
        network_.Configure(record_.fReverbTime / 1000.0, record_.fHighFreqRTRatio, Dx8ReferenceHz, 1.0, 1.0);
    }

    void Run(float* samples, std::size_t frames) override
    {
        MixReverb(samples, frames, format_.chans, inGain_, [this](double mono, double& left, double& right) {
            network_.Tick(mono * inGain_, left, right);
            left *= mixGain_;
            right *= mixGain_;
        });
    }

    ReverbNetwork network_;
    double inGain_ = 1.0;
    double mixGain_ = 1.0;
};

// Early reflections: offsets after the reflections delay (ms) and levels; even taps go left.
constexpr std::array<double, 6> TapMs{0.0, 4.3, 9.7, 15.1, 21.3, 28.9};
constexpr std::array<double, 6> TapLevels{0.5, 0.42, 0.36, 0.3, 0.25, 0.21};
constexpr double MaxReflectionsDelay = 0.3;
constexpr double MaxReverbDelay = 0.1;

class I3dl2ReverbEffect final : public RecordEffect<BASS_DX8_I3DL2REVERB> {
public:
    explicit I3dl2ReverbEffect(const ChannelFormat& format)
        : RecordEffect(format, {-1000, -100, 0.0f, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f, 100.0f, 100.0f, 5000.0f}),
          network_(format.freq),
          predelay_(static_cast<std::size_t>((MaxReflectionsDelay + MaxReverbDelay + TapMs.back() / 1000.0) *
                        format.freq) + 2, 0.0)
    {
        Configure();
    }

private:
    bool Accepts(const BASS_DX8_I3DL2REVERB& r) const override
    {
        return r.lRoom >= -10000 && r.lRoom <= 0 && r.lRoomHF >= -10000 && r.lRoomHF <= 0 &&
            InRange(r.flRoomRolloffFactor, 0, 10) && InRange(r.flDecayTime, 0.1f, 20) &&
            InRange(r.flDecayHFRatio, 0.1f, 2) && r.lReflections >= -10000 && r.lReflections <= 1000 &&
            InRange(r.flReflectionsDelay, 0, MaxReflectionsDelay) && r.lReverb >= -10000 && r.lReverb <= 2000 &&
            InRange(r.flReverbDelay, 0, MaxReverbDelay) && InRange(r.flDiffusion, 0, 100) &&
            InRange(r.flDensity, 0, 100) && InRange(r.flHFReference, 20, 20000);
    }

    std::size_t DelayFrames(double seconds) const
    {
        return static_cast<std::size_t>(std::lround(seconds * format_.freq));
    }

    void Configure() override
    {
        const double room = MillibelsToGain(record_.lRoom);
        earlyGain_ = room * MillibelsToGain(record_.lReflections);
        lateGain_ = room * MillibelsToGain(record_.lReverb);
        for (std::size_t i = 0; i < TapMs.size(); ++i)
            taps_[i] = DelayFrames(record_.flReflectionsDelay + TapMs[i] / 1000.0);
        lateDelay_ = DelayFrames(record_.flReflectionsDelay + record_.flReverbDelay);
        const double radians = 2.0 * std::numbers::pi * std::min<double>(record_.flHFReference, 0.45 * format_.freq) /
            format_.freq;
        roomPole_ = OnePolePole(MillibelsToGain(record_.lRoomHF), radians);
        network_.Configure(record_.flDecayTime, record_.flDecayHFRatio, record_.flHFReference,
            record_.flDensity / 100.0, record_.flDiffusion / 100.0);
    }

    double Delayed(std::size_t frames) const
    {
        return predelay_[(write_ + predelay_.size() - frames) % predelay_.size()];
    }

    // One frame of the wet signal, before the room's high-frequency filter.
    void Wet(double input, double& left, double& right)
    {
        predelay_[write_] = input;
        network_.Tick(Delayed(lateDelay_), left, right);
        left *= lateGain_;
        right *= lateGain_;
        for (std::size_t i = 0; i < taps_.size(); ++i)
            (i % 2 == 0 ? left : right) += earlyGain_ * TapLevels[i] * Delayed(taps_[i]);
        write_ = (write_ + 1) % predelay_.size();
    }

    void Run(float* samples, std::size_t frames) override
    {
        MixReverb(samples, frames, format_.chans, 1.0, [this](double mono, double& left, double& right) {
            Wet(mono, left, right);
            toneLeft_ = (1.0 - roomPole_) * left + roomPole_ * toneLeft_;
            toneRight_ = (1.0 - roomPole_) * right + roomPole_ * toneRight_;
            left = toneLeft_;
            right = toneRight_;
        });
    }

    ReverbNetwork network_;
    std::vector<double> predelay_; // the mono input, long enough for both delays; update thread
    std::size_t write_ = 0;
    std::array<std::size_t, TapMs.size()> taps_{};
    std::size_t lateDelay_ = 0;
    double earlyGain_ = 0.0;
    double lateGain_ = 0.0;
    double roomPole_ = 0.0;
    double toneLeft_ = 0.0;  // update thread: the high-frequency filter's state
    double toneRight_ = 0.0;
};

} // namespace

std::unique_ptr<ChannelEffect> MakeDx8ReverbEffect(const ChannelFormat& format)
{
    return std::make_unique<Dx8ReverbEffect>(format);
}

std::unique_ptr<ChannelEffect> MakeI3dl2ReverbEffect(const ChannelFormat& format)
{
    return std::make_unique<I3dl2ReverbEffect>(format);
}

} // namespace audio
