/*
 * Builds test signals and measures the audio that comes back. The WAV writer packs a little-endian
 * header by hand in front of the raw float bytes. The measurements turn sample lists into dB
 * levels, slices, decay times and filtered copies. No function keeps state between calls, and -400
 * dB stands for silence wherever a level would be minus infinity.
 */
#include "tests/support/AudioSignals.h"

#include "tests/support/TempFolder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <string>

namespace signals {
namespace {

// Appends value lowest byte first (little-endian): 0x12345678 over 4 bytes gives 78 56 34 12, and
// fewer bytes drop the high ones.
void Put(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

double ToDb(double amplitude)
{
    // log10 of zero is minus infinity, so any amplitude that is not positive gets the -400 floor;
    // 0.5 gives about -6.02 dB.
    return amplitude > 0 ? 20.0 * std::log10(amplitude) : -400.0;
}

} // namespace

void WriteFloatWav(const std::filesystem::path& file, const std::vector<float>& samples, int chans, int rate)
{
    // Four bytes per float: 1000 samples make 4000 data bytes and a RIFF size of 4036, the 36
    // being the header bytes that follow the size field.
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 4);
    std::string wav = "RIFF";
    Put(wav, 36 + dataBytes, 4);
    wav += "WAVEfmt ";
    Put(wav, 16, 4);
    Put(wav, 3, 2); // IEEE float
    Put(wav, static_cast<std::uint32_t>(chans), 2);
    Put(wav, static_cast<std::uint32_t>(rate), 4);
    // Bytes per second, then bytes per frame: 48000 Hz stereo gives 384000 and 8.
    Put(wav, static_cast<std::uint32_t>(rate * chans * 4), 4);
    Put(wav, static_cast<std::uint32_t>(chans * 4), 2);
    Put(wav, 32, 2);
    wav += "data";
    Put(wav, dataBytes, 4);
    std::string data(dataBytes, '\0');
    // An empty vector may have a null data(), so the copy is skipped and the header alone is
    // written.
    if (!samples.empty())
        std::memcpy(data.data(), samples.data(), dataBytes);
    WriteFileBytes(file, wav + data);
}

std::vector<float> Impulse(std::size_t frames, int chans, int channel, float value)
{
    std::vector<float> samples(frames * static_cast<std::size_t>(chans), 0.0f);
    // The value lands at index channel, the first frame of that channel; channel must be below
    // chans and frames at least 1.
    samples[static_cast<std::size_t>(channel)] = value;
    return samples;
}

double RmsDb(const std::vector<float>& mono)
{
    double sum = 0;
    for (float s : mono)
        sum += double{s} * s;
    // An empty signal returns the floor before any division by its size.
    return mono.empty() ? -400.0 : ToDb(std::sqrt(sum / static_cast<double>(mono.size())));
}

double PeakDb(const std::vector<float>& mono)
{
    float peak = 0;
    for (float s : mono)
        peak = std::max(peak, std::fabs(s));
    return ToDb(peak);
}

std::vector<float> Slice(const std::vector<float>& mono, std::size_t from, std::size_t to)
{
    from = std::min(from, mono.size());
    // Out-of-range bounds shrink instead of failing: with 10 samples, from 8 and to 3 give to 8
    // and an empty slice.
    to = std::clamp(to, from, mono.size());
    return std::vector<float>(mono.begin() + static_cast<std::ptrdiff_t>(from), mono.begin() + static_cast<std::ptrdiff_t>(to));
}

double DecayTime(const std::vector<float>& response, double rate)
{
    std::vector<double> energy(response.size() + 1, 0.0);
    // Backward integration: energy[i] holds the energy from frame i to the end, and the extra last
    // entry is the zero it starts from.
    for (std::size_t i = response.size(); i-- > 0;)
        energy[i] = energy[i + 1] + double{response[i]} * response[i];
    if (energy[0] <= 0)
        return 0;
    std::size_t at5 = 0;
    std::size_t at25 = 0;
    for (std::size_t i = 0; i < response.size(); ++i) {
        const double db = 10.0 * std::log10(energy[i] / energy[0]);
        if (at5 == 0 && db <= -5)
            at5 = i;
        if (db <= -25) {
            at25 = i;
            break;
        }
    }
    // The -5 to -25 dB span is 20 dB, so tripling it gives the time for 60 dB: at 48000 Hz, at5
    // 4800 and at25 14400 give 3 × 9600 / 48000 = 0.6 s.
    return at25 == 0 ? 0 : 3.0 * static_cast<double>(at25 - at5) / rate;
}

std::vector<float> BandPass(const std::vector<float>& mono, double rate, double centre, double q)
{
    const double w0 = 2 * std::numbers::pi * centre / rate;
    const double alpha = std::sin(w0) / (2 * q);
    const double a0 = 1 + alpha;
    // This band-pass has no x1 term (b1 is 0); every coefficient is divided by a0 so the loop
    // needs no division.
    const double b0 = alpha / a0, b2 = -alpha / a0, a1 = -2 * std::cos(w0) / a0, a2 = (1 - alpha) / a0;
    std::vector<float> out(mono.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (std::size_t i = 0; i < mono.size(); ++i) {
        const double y = b0 * mono[i] + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = mono[i];
        y2 = y1;
        y1 = y;
        out[i] = static_cast<float>(y);
    }
    return out;
}

std::vector<float> HighPass(const std::vector<float>& mono, double rate, double corner)
{
    std::vector<double> x(mono.begin(), mono.end());
    // Two second-order high-pass sections run one after the other over the same buffer, each with
    // its own Q, the second filtering the first's output in place.
    for (double q : {0.5412, 1.3066}) {
        const double w = 2 * std::numbers::pi * corner / rate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
        const double a0 = 1 + alpha, b0 = (1 + c) / 2 / a0, b1 = -(1 + c) / a0, b2 = b0;
        const double a1 = -2 * c / a0, a2 = (1 - alpha) / a0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (double& v : x) {
            const double y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1, x1 = v, y2 = y1, y1 = y, v = y;
        }
    }
    return std::vector<float>(x.begin(), x.end());
}

} // namespace signals
