#pragma once
// Signals written as files for the effect tests, and the measurements made on what comes back:
// levels, decay times and band filtering. Samples are interleaved floats.
#include <cstddef>
#include <filesystem>
#include <vector>

namespace signals {

// A 32-bit float WAV file, so that any value (even one that is not finite) reaches the decoder.
void WriteFloatWav(const std::filesystem::path& file, const std::vector<float>& samples, int chans, int rate);

// frames of silence with value at the given frame of the given channel.
std::vector<float> Impulse(std::size_t frames, int chans, int channel, float value = 1.0f);

// RMS and peak of a mono signal in dB (full scale 1.0).
double RmsDb(const std::vector<float>& mono);
double PeakDb(const std::vector<float>& mono);

// The part of a mono signal from one frame to another (to the end when to is past it).
std::vector<float> Slice(const std::vector<float>& mono, std::size_t from, std::size_t to);

// The RT60 of an impulse response, from the slope of its backward-integrated energy between -5
// and -25 dB; 0 when the energy never falls that far.
double DecayTime(const std::vector<float>& response, double rate);

// The signal through a band-pass biquad (constant peak gain) of the given centre and Q.
std::vector<float> BandPass(const std::vector<float>& mono, double rate, double centre, double q);

// The signal through a fourth-order Butterworth high-pass: a tone far below the corner hardly
// passes, a step or a corner in the wave (a click) does.
std::vector<float> HighPass(const std::vector<float>& mono, double rate, double corner);

} // namespace signals
