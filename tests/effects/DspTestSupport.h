#pragma once
// Real audio through one of the program's DSP callbacks: the samples are written to a float WAV
// file, decoded by the audio library (as floats or as 16-bit samples) and read back in buffers
// of a chosen size, each passing the callback as it would on a playing stream.
#include <cstdint>
#include <vector>

#include "platform/audio/AudioLibrary.h"
#include "tests/support/TempFolder.h"

namespace dsptest {

struct Format {
    bool floats = true;
    int rate = 44100;
    int bufferFrames = 4096;
};

// Interleaved floats; 16-bit output comes back as sample / 32768. A null callback gives what the
// decoder alone gives.
std::vector<float> ThroughDsp(const TempFolder& folder, const std::vector<float>& samples, int chans, DSPPROC* dsp,
    Format format = {});

// A stereo sine: amplitude per channel, a negative one inverts that channel.
std::vector<float> StereoTone(std::size_t frames, double frequency, double rate, float left, float right);

// One channel of interleaved stereo, frames from..to.
std::vector<float> ChannelOf(const std::vector<float>& stereo, int channel, std::size_t from = 0,
    std::size_t to = static_cast<std::size_t>(-1));

// RMS level of one channel over frames from..to, in dB of full scale.
double LevelDb(const std::vector<float>& stereo, int channel, std::size_t from, std::size_t to);

} // namespace dsptest
