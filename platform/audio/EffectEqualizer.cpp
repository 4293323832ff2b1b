// The peaking equaliser: any number of bands in one effect, each a biquad of the standard
// cookbook design (bandwidth in octaves when Q is 0), run in double.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/audio/AudioLibrary.h"
#include "platform/audio/EffectBase.h"
#include "platform/audio/EffectTypes.h"

namespace audio {
namespace {

// Normalised coefficients of one second-order section, with a0 already divided out.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

Biquad PeakingBiquad(const BASS_BFX_PEAKEQ& band, double rate)
{
    // The peaking design uses the square root of the linear gain: fGain 6 dB gives 10^(6/40),
    // about 1.41.
    const double amplitude = std::pow(10.0, band.fGain / 40.0);
    const double w0 = 2.0 * std::numbers::pi * band.fCenter / rate;
    const double sine = std::sin(w0);
    // With Q set, alpha comes from Q directly. With Q at 0, the bandwidth in octaves is converted
    // through sinh. Accepts has already checked that the field in use lies in 0.1 .. 10.
    const double alpha = band.fQ > 0.0f
        ? sine / (2.0 * band.fQ)
        : sine * std::sinh(std::numbers::ln2 / 2.0 * band.fBandwidth * w0 / sine);
    const double a0 = 1.0 + alpha / amplitude;
    Biquad q;
    q.b0 = (1.0 + alpha * amplitude) / a0;
    q.b1 = -2.0 * std::cos(w0) / a0;
    q.b2 = (1.0 - alpha * amplitude) / a0;
    // In a peaking section the b1 and a1 terms are equal.
    q.a1 = q.b1;
    q.a2 = (1.0 - alpha / amplitude) / a0;
    return q;
}

struct Band {
    BASS_BFX_PEAKEQ record{};
    Biquad filter;
    std::uint32_t channels = 0;
    std::vector<double> state; // two per channel (transposed direct form II); update thread
};

class PeakEqEffect final : public SampleEffect {
public:
    explicit PeakEqEffect(const ChannelFormat& format) : SampleEffect(format) {}

    bool SetParameters(const void* params) override
    {
        BASS_BFX_PEAKEQ record;
        std::memcpy(&record, params, sizeof record);
        if (!Accepts(record))
            return false;
        // An lBand not seen before adds a band. A known one is reconfigured in place and keeps its
        // filter state, so its memory carries on across the change.
        Band* band = Find(record.lBand);
        if (band == nullptr) {
            // Parameter calls come from the caller's thread, so a new band allocates there.
            bands_.emplace_back();
            band = &bands_.back();
            // A new band starts from silence, with two zeroed state values per channel.
            band->state.assign(2 * format_.chans, 0.0);
        }
        band->record = record;
        band->filter = PeakingBiquad(record, format_.freq);
        band->channels = SelectedChannels(record.lChannel, format_.chans);
        return true;
    }

    // The band named by lBand of the record passed in.
    bool GetParameters(void* params) const override
    {
        // Only the first int of the caller's buffer is read, as the index to look for. On a match
        // the whole record is copied out. Otherwise false is returned and the buffer is left as it
        // was.
        int wanted = 0;
        std::memcpy(&wanted, params, sizeof wanted);
        for (const Band& band : bands_) {
            if (band.record.lBand == wanted) {
                std::memcpy(params, &band.record, sizeof band.record);
                return true;
            }
        }
        return false;
    }

private:
    bool Accepts(const BASS_BFX_PEAKEQ& record) const
    {
        // Q at 0 selects bandwidth mode, so only the width field in use is range-checked.
        const bool widthGiven = record.fQ == 0.0f ? InRange(record.fBandwidth, 0.1f, 10) : InRange(record.fQ, 0.1f, 10);
        // The centre must lie strictly between 0 and half the rate, so at 48000 Hz it must be
        // below 24000.
        return record.lBand >= 0 && widthGiven && InRange(record.fGain, -15, 15) && std::isfinite(record.fCenter) &&
            record.fCenter > 0.0f && record.fCenter < format_.freq / 2.0f;
    }

    Band* Find(int index)
    {
        auto it = std::find_if(bands_.begin(), bands_.end(), [&](const Band& b) { return b.record.lBand == index; });
        return it == bands_.end() ? nullptr : &*it;
    }

    void RunBand(Band& band, float* samples, std::size_t frames)
    {
        const Biquad& q = band.filter;
        const std::uint32_t chans = format_.chans;
        // Each selected channel runs over all frames with its two state values held in locals.
        // They are stored back afterwards for the next call.
        for (std::uint32_t c = 0; c < chans; ++c) {
            if (!(band.channels & (1u << c)))
                continue;
            double z1 = band.state[2 * c];
            double z2 = band.state[2 * c + 1];
            for (std::size_t f = 0; f < frames; ++f) {
                const double x = samples[f * chans + c];
                // Transposed direct form II: the output is the input term plus the first state,
                // and both states are then updated from the input and the output.
                const double y = q.b0 * x + z1;
                z1 = q.b1 * x - q.a1 * y + z2;
                z2 = q.b2 * x - q.a2 * y;
                samples[f * chans + c] = static_cast<float>(y);
            }
            band.state[2 * c] = z1;
            band.state[2 * c + 1] = z2;
        }
    }

    void Run(float* samples, std::size_t frames) override
    {
        // Bands run in series in the order they were added, each filtering the output of the band
        // before it.
        for (Band& band : bands_)
            RunBand(band, samples, frames);
    }

    std::vector<Band> bands_;
};

} // namespace

std::unique_ptr<ChannelEffect> MakePeakEqEffect(const ChannelFormat& format)
{
    return std::make_unique<PeakEqEffect>(format);
}

} // namespace audio
