// Freeverb in its classic design: eight damped comb filters in parallel and four all-passes in
// series on each side, the right side's tunings 23 samples longer, tunings scaled by rate/44100.
#include <array>
#include <cmath>

#include "platform/audio/AudioLibrary.h"
#include "platform/audio/EffectBase.h"
#include "platform/audio/EffectTypes.h"

namespace audio {
namespace {

// Delay lengths in samples at 44100 Hz. Scaled converts them to the channel's rate.
constexpr std::array<int, 8> CombTunings{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr std::array<int, 4> AllpassTunings{556, 441, 341, 225};
// Added to every tuning on the right side, whose Side is built with this spread, so its delays
// differ from the left side's.
constexpr int StereoSpread = 23;
// Input attenuation ahead of the eight parallel combs, whose outputs are summed.
constexpr double FixedGain = 0.015;
// Maps damp 0 .. 1 to 0 .. 0.4.
constexpr double ScaleDamp = 0.4;
// With OffsetRoom, maps room size 0 .. 1 to comb feedback 0.7 .. 0.98.
constexpr double ScaleRoom = 0.28;
constexpr double OffsetRoom = 0.7;
constexpr double AllpassFeedback = 0.5;

std::size_t Scaled(int tuning, std::uint32_t rate)
{
    // The length is rounded and kept at least 1, so the modulo in Tick never sees a size of zero.
    // At 48000 Hz the 1116 comb becomes lround(1214.7) = 1215.
    return std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(tuning * rate / 44100.0)));
}

struct Comb {
    std::vector<double> buffer;
    std::size_t index = 0;
    double store = 0.0;

    // Returns the sample written one buffer length ago. store is a one-pole low-pass of that
    // output (damp 0 passes it unsmoothed), and store times feedback recirculates with the new
    // input.
    double Tick(double input, double feedback, double damp)
    {
        const double output = buffer[index];
        store = output * (1.0 - damp) + store * damp;
        buffer[index] = input + store * feedback;
        index = (index + 1) % buffer.size();
        return output;
    }
};

struct Allpass {
    std::vector<double> buffer;
    std::size_t index = 0;

    // An all-pass section with fixed feedback 0.5. Its output is the delayed value minus the
    // input.
    double Tick(double input)
    {
        const double delayed = buffer[index];
        buffer[index] = input + delayed * AllpassFeedback;
        index = (index + 1) % buffer.size();
        return delayed - input;
    }
};

struct Side {
    std::array<Comb, CombTunings.size()> combs;
    std::array<Allpass, AllpassTunings.size()> allpasses;

    Side(std::uint32_t rate, int spread)
    {
        for (std::size_t i = 0; i < combs.size(); ++i)
            combs[i].buffer.assign(Scaled(CombTunings[i] + spread, rate), 0.0);
        for (std::size_t i = 0; i < allpasses.size(); ++i)
            allpasses[i].buffer.assign(Scaled(AllpassTunings[i] + spread, rate), 0.0);
    }

    // All combs take the same input in parallel, and their sum then passes through the all-passes
    // in series.
    double Tick(double input, double feedback, double damp)
    {
        double sum = 0.0;
        for (Comb& comb : combs)
            sum += comb.Tick(input, feedback, damp);
        for (Allpass& allpass : allpasses)
            sum = allpass.Tick(sum);
        return sum;
    }
};

class FreeverbEffect final : public RecordEffect<BASS_BFX_FREEVERB> {
public:
    explicit FreeverbEffect(const ChannelFormat& format)
        : RecordEffect(format, {0.0f, 1.0f, 0.5f, 0.5f, 1.0f, 0, BASS_BFX_CHANALL}),
          left_(format.freq, 0), right_(format.freq, StereoSpread)
    {
        Configure();
    }

private:
    bool Accepts(const BASS_BFX_FREEVERB& record) const override
    {
        return InRange(record.fDryMix, 0, 1) && InRange(record.fWetMix, 0, 3) && InRange(record.fRoomSize, 0, 1) &&
            InRange(record.fDamp, 0, 1) && InRange(record.fWidth, 0, 1);
    }

    // The first two selected channels are left and right; a single one is fed and heard as mono.
    void Configure() override
    {
        leftChannel_ = rightChannel_ = -1;
        const std::uint32_t selected = SelectedChannels(record_.lChannel, format_.chans);
        // The loop stops once a right channel is found. The first selected channel becomes left,
        // the second becomes right, and any others are ignored.
        for (std::uint32_t c = 0; c < format_.chans && rightChannel_ < 0; ++c) {
            if (!(selected & (1u << c)))
                continue;
            (leftChannel_ < 0 ? leftChannel_ : rightChannel_) = static_cast<int>(c);
        }
        // Freeze sets feedback to 1 and damping and input gain to 0, so the combs keep what they
        // hold with no decay and no new input.
        const bool frozen = (record_.lMode & BASS_BFX_FREEVERB_MODE_FREEZE) != 0;
        feedback_ = frozen ? 1.0 : record_.fRoomSize * ScaleRoom + OffsetRoom;
        damp_ = frozen ? 0.0 : record_.fDamp * ScaleDamp;
        inputGain_ = frozen ? 0.0 : FixedGain;
        // Width 1 gives wet1 = wetMix and wet2 = 0, so there is no cross-feed. Width 0 gives both
        // wetMix / 2, so each output hears both sides equally.
        wet1_ = record_.fWetMix * (record_.fWidth / 2.0 + 0.5);
        wet2_ = record_.fWetMix * ((1.0 - record_.fWidth) / 2.0);
    }

    void Run(float* samples, std::size_t frames) override
    {
        // With no channel selected, the buffer passes through unchanged.
        if (leftChannel_ < 0)
            return;
        const bool stereo = rightChannel_ >= 0;
        for (std::size_t f = 0; f < frames; ++f) {
            float* frame = samples + f * format_.chans;
            const double inL = frame[leftChannel_];
            // In mono the single channel stands for both inputs, so it feeds the network at twice
            // its level.
            const double inR = stereo ? frame[rightChannel_] : inL;
            const double input = (inL + inR) * inputGain_;
            const double outL = left_.Tick(input, feedback_, damp_);
            const double outR = right_.Tick(input, feedback_, damp_);
            // The left output is its own side plus the other side through wet2. In mono only this
            // channel is written.
            frame[leftChannel_] = static_cast<float>(outL * wet1_ + outR * wet2_ + inL * record_.fDryMix);
            if (stereo)
                frame[rightChannel_] = static_cast<float>(outR * wet1_ + outL * wet2_ + inR * record_.fDryMix);
        }
    }

    // Each side keeps its own comb and all-pass memory, sized once at construction for the
    // channel's rate.
    Side left_;
    Side right_;
    int leftChannel_ = -1;
    int rightChannel_ = -1;
    double feedback_ = 0.0;
    double damp_ = 0.0;
    double inputGain_ = 0.0;
    double wet1_ = 0.0;
    double wet2_ = 0.0;
};

} // namespace

std::unique_ptr<ChannelEffect> MakeFreeverbEffect(const ChannelFormat& format)
{
    return std::make_unique<FreeverbEffect>(format);
}

} // namespace audio
