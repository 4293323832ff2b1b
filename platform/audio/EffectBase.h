#pragma once
// What the effects of BASS_ChannelSetFX share: 16-bit channels are processed in float through a
// fixed scratch block, samples that are not finite are scrubbed before and after the effect so
// that one bad sample cannot poison a feedback network, and records are checked field by field.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/audio/ChannelEffect.h"

namespace audio {

// True when the value is finite and within low .. high.
inline bool InRange(float value, float low, float high)
{
    return std::isfinite(value) && value >= low && value <= high;
}

// The channels a selector picks, as a bit mask over the channel's channels: -1 every channel,
// else one bit per channel (bit 0 the first).
std::uint32_t SelectedChannels(int selector, std::uint32_t chans);

// mB (hundredths of a decibel) to a linear amplitude.
inline double MillibelsToGain(double millibels)
{
    return std::pow(10.0, millibels / 2000.0);
}

inline double DecibelsToGain(double decibels)
{
    return std::pow(10.0, decibels / 20.0);
}

class SampleEffect : public ChannelEffect {
public:
    explicit SampleEffect(const ChannelFormat& format);
    void Process(void* buffer, std::uint32_t bytes) final;

protected:
    // Interleaved floats in the channel's layout, changed in place; every input sample is finite.
    // Runs on the thread that processes the channel: no allocation, no waiting.
    virtual void Run(float* samples, std::size_t frames) = 0;

    const ChannelFormat format_;

private:
    void RunInt16(std::int16_t* samples, std::size_t frames);

    std::vector<float> scratch_; // a block of floats for 16-bit channels, sized once
};

// An effect whose parameters are one record of the given type, kept as it was set.
template <typename Record>
class RecordEffect : public SampleEffect {
public:
    RecordEffect(const ChannelFormat& format, const Record& initial) : SampleEffect(format), record_(initial) {}

    bool SetParameters(const void* params) final
    {
        Record record;
        std::memcpy(&record, params, sizeof record);
        if (!Accepts(record))
            return false;
        record_ = record;
        Configure();
        return true;
    }

    bool GetParameters(void* params) const final
    {
        std::memcpy(params, &record_, sizeof record_);
        return true;
    }

protected:
    // Whether every field of the record lies in its range.
    virtual bool Accepts(const Record& record) const = 0;
    // Derives what Run uses from record_; called when the effect is made and at every set.
    virtual void Configure() = 0;

    Record record_;
};

} // namespace audio
