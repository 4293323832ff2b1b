/*
 * Runs interleaved samples through a DSP callback as a real decode would. ThroughDsp writes the
 * samples to a WAV file in the temp folder, opens it as a decode stream with the callback
 * attached, and pulls data in chunks of format.bufferFrames frames until as many samples come back
 * as went in. The other helpers build a stereo sine to feed in, and cut one channel or its RMS
 * level out of the result for checks.
 */
#include "tests/effects/DspTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tests/support/AudioSignals.h"

namespace dsptest {

std::vector<float> ThroughDsp(const TempFolder& folder, const std::vector<float>& samples, int chans, DSPPROC* dsp,
    Format format)
{
    // The file name is fixed, so each call overwrites the previous input in the same folder.
    const std::filesystem::path file = folder / "dsp-in.wav";
    signals::WriteFloatWav(file, samples, chans, format.rate);
    const std::wstring path = file.wstring();
    // BASS_UNICODE is needed because the path is a wide string. BASS_STREAM_DECODE lets the data
    // be pulled with BASS_ChannelGetData instead of being played. The float flag picks the sample
    // format the callback sees.
    const std::uint32_t flags = BASS_UNICODE | BASS_STREAM_DECODE | (format.floats ? BASS_SAMPLE_FLOAT : 0);
    const std::uint32_t stream = BASS_StreamCreateFile(false, path.c_str(), 0, 0, flags);
    EXPECT_NE(stream, 0u);
    if (dsp != nullptr) {
        EXPECT_NE(BASS_ChannelSetDSP(stream, dsp, nullptr, 0), 0u);
    }
    std::vector<float> out;
    // The chunk is counted in samples, not frames: 4096 frames × 2 channels gives 8192 samples.
    // That is 32768 bytes requested as floats or 16384 as 16-bit.
    const std::size_t chunk = static_cast<std::size_t>(format.bufferFrames) * chans;
    std::vector<float> floats(chunk);
    std::vector<std::int16_t> ints(chunk);
    while (out.size() < samples.size()) {
        // BASS_ChannelGetData returns bytes, so dividing by the sample size gives samples.
        const std::uint32_t got = format.floats
            ? BASS_ChannelGetData(stream, floats.data(), static_cast<std::uint32_t>(chunk * 4)) / 4
            : BASS_ChannelGetData(stream, ints.data(), static_cast<std::uint32_t>(chunk * 2)) / 2;
        // Stops at the end of the stream (0) or on an error, whose all-ones return stays larger
        // than chunk even after the division.
        if (got == 0 || got > chunk)
            break;
        for (std::uint32_t i = 0; i < got; ++i)
            out.push_back(format.floats ? floats[i] : ints[i] / 32768.0f);
    }
    BASS_StreamFree(stream);
    // A short read only records a failure; the partial output is still returned.
    EXPECT_EQ(out.size(), samples.size());
    return out;
}

std::vector<float> StereoTone(std::size_t frames, double frequency, double rate, float left, float right)
{
    std::vector<float> samples(2 * frames);
    for (std::size_t f = 0; f < frames; ++f) {
        // The phase of frame f is 2π·frequency·f/rate. A 1000 Hz tone at 44100 Hz repeats every
        // 44.1 frames.
        const float s = static_cast<float>(std::sin(2 * std::numbers::pi * frequency * f / rate));
        samples[2 * f] = left * s;
        samples[2 * f + 1] = right * s;
    }
    return samples;
}

std::vector<float> ChannelOf(const std::vector<float>& stereo, int channel, std::size_t from, std::size_t to)
{
    // Clamping to the frame count lets the default `to` of -1 mean "to the end". A `from` at or
    // past `to` yields an empty vector.
    to = std::min(to, stereo.size() / 2);
    std::vector<float> mono;
    for (std::size_t f = from; f < to; ++f)
        mono.push_back(stereo[2 * f + channel]);
    return mono;
}

double LevelDb(const std::vector<float>& stereo, int channel, std::size_t from, std::size_t to)
{
    return signals::RmsDb(ChannelOf(stereo, channel, from, to));
}

} // namespace dsptest
