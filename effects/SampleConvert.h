#pragma once
// 16-bit samples enter the program's DSP as sample x 2^-15 and leave clamped to -1 .. 1, times
// 32767, truncated toward zero.
#include <algorithm>
#include <cstddef>
#include <cstdint>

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
