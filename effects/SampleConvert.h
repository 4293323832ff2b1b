#pragma once
// 16-bit samples enter the program's DSP as sample x 2^-15 and leave clamped to -1 .. 1, times
// 32767, truncated toward zero. Samples that are not finite enter as silence: one NaN in a
// filter's or a transform's state would silence everything it still touches.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

inline float Finite(float sample)
{
    return std::isfinite(sample) ? sample : 0.0f;
}

inline void ScrubNonFinite(float* samples, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = Finite(samples[i]);
}

inline float FromInt16(std::int16_t sample)
{
    return sample / 32768.0f;
}

inline std::int16_t ToInt16(float value)
{
    return static_cast<std::int16_t>(std::clamp(value, -1.0f, 1.0f) * 32767.0f);
}

inline void Int16ToFloats(const std::int16_t* source, std::size_t count, float* destination)
{
    for (std::size_t i = 0; i < count; ++i)
        destination[i] = FromInt16(source[i]);
}

inline void FloatsToInt16(const float* source, std::size_t count, std::int16_t* destination)
{
    for (std::size_t i = 0; i < count; ++i)
        destination[i] = ToInt16(source[i]);
}
