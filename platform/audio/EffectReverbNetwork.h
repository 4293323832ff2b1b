#pragma once
// The late reverberation both room reverbs use: a feedback delay network of eight lines joined by
// a Hadamard matrix, behind a chain of input all-passes for diffusion. Each line's gain gives the
// low-frequency decay time, and a one-pole absorption filter in each line makes frequencies at
// the reference decay in the time times the high-frequency ratio. All memory is taken at
// construction; Tick runs on the update thread.
#include <array>
#include <cstddef>
#include <vector>

namespace audio {

class ReverbNetwork {
public:
    static constexpr std::size_t Lines = 8;

    explicit ReverbNetwork(double rate);

    // seconds: time for the low frequencies to fall by 60 dB; hfRatio: the decay time at
    // referenceHz as a share of it (limited to 1); density 0 .. 1 shortens the lines (sparser
    // modes); diffusion 0 .. 1 is the strength of the input all-passes.
    void Configure(double seconds, double hfRatio, double referenceHz, double density, double diffusion);

    // One mono frame in, the two output sides out.
    void Tick(double input, double& left, double& right);

private:
    struct Line {
        std::vector<double> buffer; // at the longest length the densities allow
        std::size_t length = 1;
        std::size_t index = 0;
        double gain = 0.0;   // the low-frequency gain of one pass
        double pole = 0.0;   // the absorption filter's pole
        double state = 0.0;
    };
    struct Diffuser {
        std::vector<double> buffer;
        std::size_t index = 0;
    };

    double rate_;
    std::array<Line, Lines> lines_;
    std::array<Diffuser, 4> diffusers_;
    double diffusion_ = 0.0;
};

// The pole of a one-pole low-pass y = (1 - p) x + p y' whose gain at the frequency (radians per
// sample) is the given share (at most 1) of its gain at 0 Hz.
double OnePolePole(double share, double radians);

} // namespace audio
