#pragma once
// The little-endian integers of the file formats the audio layer reads itself (Ogg pages, Vorbis
// comments, RIFF chunks).
#include <cstddef>
#include <cstdint>
#include <string_view>

// The four bytes at at, least significant first; the caller has checked that they are there.
inline std::uint32_t LittleEndian32(std::string_view bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}
