#pragma once
// The record a later start of the program sends, once per path, to the running instance:
//
//   dwData  8 bytes, little-endian   1 for the first path of a start, 2 for every later one
//   cbData  4 bytes, little-endian   size of the path in bytes with its terminator:
//                                    (UTF-16 units + 1) x 2
//   data    cbData bytes             the path as UTF-16LE, zero-terminated
//
// wchar_t holds UTF-32 here, so the path is converted explicitly, with surrogate pairs.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

constexpr size_t HandOverHeaderSize = 12;
// No path comes near this; a larger announcement is refused before anything is read.
constexpr uint32_t MaxHandOverDataSize = 64 * 1024;

struct HandOverRecord {
    uint64_t dwData = 0;
    std::wstring path;
};

// The whole frame, header and data. The path ends at its first zero character; characters that
// UTF-16 cannot hold become U+FFFD.
std::string EncodeHandOverRecord(uint64_t dwData, std::wstring_view path);

// cbData of a header of HandOverHeaderSize bytes.
uint32_t HandOverDataSize(std::string_view header);

// Decodes a whole frame. Empty when dwData is not 1 or 2, cbData is odd, larger than
// MaxHandOverDataSize or not the size of the data, no zero unit ends the path, the path is empty
// or its UTF-16 is broken (an unpaired surrogate). The path is taken up to the first zero unit.
std::optional<HandOverRecord> DecodeHandOverRecord(std::string_view frame);
