/*
 * Implements the network that the room reverbs share. The constructor sizes every buffer once for
 * the rate. Configure derives each line's length, pass gain and absorption pole from the decay
 * settings, and wraps read indices so it can run between Ticks without allocating. Tick sends one
 * mono sample through the diffuser chain. It reads the eight lines through their filters, mixes
 * them to two sides, and writes back the Hadamard-mixed outputs plus the diffused input.
 */
#include "platform/audio/EffectReverbNetwork.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace audio {
namespace {

// Line lengths in ms, mutually prime in samples at common rates, so the modes do not pile up.
constexpr std::array<double, ReverbNetwork::Lines> LineMs{29.7, 37.1, 41.1, 43.7, 53.1, 59.3, 67.9, 73.3};
// Diffuser delays in ms. Each diffuser's all-pass coefficient is diffusion_, which is at most
// MaxDiffusion.
constexpr std::array<double, 4> DiffuserMs{4.77, 3.59, 12.73, 9.31};
constexpr double MaxDiffusion = 0.7;
constexpr double OutputScale = 0.35;

// Rounded to frames and kept at least 1: 29.7 ms at 48000 Hz is 1426.
std::size_t Frames(double ms, double rate)
{
    return std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(ms * rate / 1000.0)));
}

// The in-place fast Walsh-Hadamard transform, scaled to stay lossless.
void Hadamard(std::array<double, ReverbNetwork::Lines>& v)
{
    // Butterfly passes with spans 1, 2 and 4, which need a power-of-two size, as Lines = 8 is.
    for (std::size_t span = 1; span < v.size(); span *= 2) {
        for (std::size_t i = 0; i < v.size(); i += 2 * span) {
            for (std::size_t j = i; j < i + span; ++j) {
                const double a = v[j];
                const double b = v[j + span];
                v[j] = a + b;
                v[j + span] = a - b;
            }
        }
    }
    // The unscaled transform multiplies energy by 8. Scaling by 1/sqrt(8) keeps the matrix
    // orthogonal, so the mixing alone neither adds nor removes level.
    const double scale = 1.0 / std::sqrt(static_cast<double>(v.size()));
    for (double& x : v)
        x *= scale;
}

} // namespace

double OnePolePole(double share, double radians)
{
    const double r2 = share * share;
    // A share of 1 or more asks for no high-frequency loss, which is pole 0, a flat filter.
    if (r2 >= 1.0)
        return 0.0;
    const double c = std::cos(radians);
    const double half = 1.0 - r2 * c;
    // Solves share^2 = (1-p)^2 / (1 - 2p cos w + p^2) for p. The two roots of this quadratic
    // multiply to 1, so the smaller one is taken.
    return (half - std::sqrt(std::max(0.0, half * half - (1.0 - r2) * (1.0 - r2)))) / (1.0 - r2);
}

ReverbNetwork::ReverbNetwork(double rate) : rate_(rate)
{
    for (std::size_t i = 0; i < Lines; ++i)
        lines_[i].buffer.assign(Frames(LineMs[i], rate) + 1, 0.0);
    for (std::size_t i = 0; i < diffusers_.size(); ++i)
        diffusers_[i].buffer.assign(Frames(DiffuserMs[i], rate), 0.0);
    // Defaults give Tick valid gains before any set: a 1 s decay with flat high frequencies.
    Configure(1.0, 1.0, 5000.0, 1.0, 1.0);
}

void ReverbNetwork::Configure(double seconds, double hfRatio, double referenceHz, double density, double diffusion)
{
    // Caps the reference frequency at 0.45 of the rate, below half the rate.
    const double radians = 2.0 * std::numbers::pi * std::min(referenceHz, 0.45 * rate_) / rate_;
    // Density 0 halves every line; density 1 keeps the full length.
    const double lengthScale = 0.5 + 0.5 * std::clamp(density, 0.0, 1.0);
    for (std::size_t i = 0; i < Lines; ++i) {
        Line& line = lines_[i];
        line.length = std::min(line.buffer.size(), Frames(LineMs[i] * lengthScale, rate_));
        // Keeps the write position inside a line that has been shortened.
        line.index %= line.length;
        const double passSeconds = line.length / rate_;
        // Each pass through a line loses its share of 60 dB over the decay time.
        line.gain = std::pow(10.0, -3.0 * passSeconds / seconds);
        const double highGain = std::pow(10.0, -3.0 * passSeconds / (seconds * std::min(hfRatio, 1.0)));
        // This is the ratio of high to low gain per pass. With hfRatio 0.5, highGain is line.gain
        // squared, so the share is line.gain itself.
        line.pole = OnePolePole(highGain / line.gain, radians);
    }
    diffusion_ = MaxDiffusion * std::clamp(diffusion, 0.0, 1.0);
}

void ReverbNetwork::Tick(double input, double& left, double& right)
{
    for (Diffuser& d : diffusers_) {
        const double delayed = d.buffer[d.index];
        const double fed = input + diffusion_ * delayed;
        d.buffer[d.index] = fed;
        d.index = (d.index + 1) % d.buffer.size();
        // Each diffuser is an all-pass with coefficient diffusion_, and its output feeds the next
        // diffuser.
        input = delayed - diffusion_ * fed;
    }
    std::array<double, Lines> outputs;
    for (std::size_t i = 0; i < Lines; ++i) {
        Line& line = lines_[i];
        const double delayed = line.buffer[line.index];
        // The delayed sample goes through the absorption low-pass, scaled by the line's pass gain.
        line.state = line.gain * (1.0 - line.pole) * delayed + line.pole * line.state;
        outputs[i] = line.state;
    }
    left = right = 0.0;
    for (std::size_t i = 0; i < Lines; ++i)
        (i % 2 == 0 ? left : right) += (i % 4 < 2 ? outputs[i] : -outputs[i]);
    left *= OutputScale;
    right *= OutputScale;
    // The sides are taken from the outputs before this mixing, so only the feedback is mixed.
    Hadamard(outputs);
    for (std::size_t i = 0; i < Lines; ++i) {
        Line& line = lines_[i];
        // Writes at the index just read, so each line delays by exactly its length.
        line.buffer[line.index] = outputs[i] + input;
        line.index = (line.index + 1) % line.length;
    }
}

} // namespace audio
