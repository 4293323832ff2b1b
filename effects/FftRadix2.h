#pragma once
// The program's own complex FFT, used by centre cancel.
#include <complex>

// In place over n complex values, n a power of two. The inverse is scaled by 1/n, so a forward
// transform followed by an inverse one gives the input back.
void FftRadix2(std::complex<float>* data, int n, bool inverse);
