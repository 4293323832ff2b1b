/*
 * Computes an iterative in-place radix-2 FFT: the values are first put in bit-reversed index
 * order, then merged in log2(n) butterfly stages of span 2, 4, up to n, and the inverse result is
 * divided by n.
 */
#include "effects/FftRadix2.h"

#include <cmath>
#include <utility>

namespace {

void BitReverse(std::complex<float>* data, int n)
{
    // j holds the bit reversal of i, moved on by a carry that runs from the top bit down; for n =
    // 8, i = 1 gives j = 4 and i = 3 gives j = 6. Swapping only while i < j moves each pair once.
    int j = 0;
    for (int i = 0; i < n - 1; ++i) {
        if (i < j)
            std::swap(data[i], data[j]);
        int k = n / 2;
        while (j >= k) {
            j -= k;
            k /= 2;
        }
        j += k;
    }
}

// Twiddles by recurrence, one cos/sin pair per stage: no table to keep per size.
void Butterflies(std::complex<float>* data, int n, bool inverse)
{
    for (int m = 2; m <= n; m *= 2) {
        const float angle = (inverse ? 2.0f : -2.0f) * 3.1415927f / static_cast<float>(m);
        const std::complex<float> step(std::cos(angle), std::sin(angle));
        for (int start = 0; start < n; start += m) {
            std::complex<float> w(1.0f, 0.0f);
            for (int k = 0; k < m / 2; ++k) {
                const std::complex<float> u = data[start + k];
                const std::complex<float> v = data[start + k + m / 2] * w;
                data[start + k] = u + v;
                data[start + k + m / 2] = u - v;
                w *= step;
            }
        }
    }
}

} // namespace

void FftRadix2(std::complex<float>* data, int n, bool inverse)
{
    BitReverse(data, n);
    Butterflies(data, n, inverse);
    if (!inverse)
        return;
    const float scale = 1.0f / static_cast<float>(n);
    for (int i = 0; i < n; ++i)
        data[i] *= scale;
}
