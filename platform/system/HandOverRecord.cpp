/*
 * Frames a number and a path as bytes: an 8-byte little-endian dwData, a 4-byte little-endian byte
 * count, then the path as UTF-16LE units ending in a zero unit. EncodeHandOverRecord builds the
 * frame. HandOverDataSize reads the count from a header, so a reader knows how many bytes follow.
 * DecodeHandOverRecord checks the whole frame before turning the units back into a path.
 */
#include "platform/system/HandOverRecord.h"

#include <vector>

namespace {

void AppendLittleEndian(std::string& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

uint64_t ReadLittleEndian(std::string_view in, size_t offset, int bytes)
{
    uint64_t value = 0;
    // Builds the value from the highest byte down, so the bytes 0x02, 0x01 read back as 0x0102.
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(in[offset + i]);
    return value;
}

std::vector<char16_t> ToUtf16(std::wstring_view path)
{
    std::vector<char16_t> units;
    // The path is cut at its first zero character, since a zero unit ends the path in the frame.
    for (const wchar_t c : path.substr(0, path.find(L'\0'))) {
        const auto value = static_cast<char32_t>(c);
        if (value >= 0x10000 && value <= 0x10FFFF) {
            // Example: U+1F600 minus 0x10000 is 0xF600; its high ten bits 0x3D give 0xD83D, and
            // its low ten bits 0x200 give 0xDE00.
            units.push_back(static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF)));
        } else if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            // A lone surrogate or a value above U+10FFFF becomes U+FFFD, so an encoded frame never
            // holds an unpaired surrogate that FromUtf16 would refuse.
            units.push_back(0xFFFD);
        } else {
            units.push_back(static_cast<char16_t>(value));
        }
    }
    return units;
}

// Decodes units up to (not including) the terminator; empty on an unpaired surrogate.
std::optional<std::wstring> FromUtf16(const std::vector<char16_t>& units)
{
    std::wstring path;
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            return std::nullopt;
        if (unit < 0xD800 || unit > 0xDBFF) {
            path.push_back(static_cast<wchar_t>(unit));
            continue;
        }
        if (i + 1 == units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
            return std::nullopt;
        // The inverse of the split: 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200, which
        // is U+1F600.
        const char32_t value = 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00);
        path.push_back(static_cast<wchar_t>(value));
        ++i;
    }
    return path;
}

} // namespace

std::string EncodeHandOverRecord(uint64_t dwData, std::wstring_view path)
{
    std::vector<char16_t> units = ToUtf16(path);
    units.push_back(0);
    std::string frame;
    AppendLittleEndian(frame, dwData, 8);
    // The count includes the terminator: "ab" is 3 units, so 6 bytes, and the frame is 18 bytes
    // long.
    AppendLittleEndian(frame, units.size() * 2, 4);
    for (const char16_t unit : units)
        AppendLittleEndian(frame, unit, 2);
    return frame;
}

uint32_t HandOverDataSize(std::string_view header)
{
    return static_cast<uint32_t>(ReadLittleEndian(header, 8, 4));
}

std::optional<HandOverRecord> DecodeHandOverRecord(std::string_view frame)
{
    if (frame.size() < HandOverHeaderSize)
        return std::nullopt;
    const uint64_t dwData = ReadLittleEndian(frame, 0, 8);
    const uint32_t size = HandOverDataSize(frame);
    // Only dwData 1 or 2 is accepted, with an even count no larger than MaxHandOverDataSize and a
    // frame exactly header plus count long, so a cut or padded frame fails.
    if ((dwData != 1 && dwData != 2) || size % 2 != 0 || size > MaxHandOverDataSize ||
        frame.size() != HandOverHeaderSize + size)
        return std::nullopt;
    std::vector<char16_t> units;
    for (size_t offset = HandOverHeaderSize; offset < frame.size(); offset += 2) {
        const auto unit = static_cast<char16_t>(ReadLittleEndian(frame, offset, 2));
        // The first zero unit ends the path and any units after it are ignored; an empty path or
        // an unpaired surrogate is refused.
        if (unit == 0) {
            std::optional<std::wstring> path = FromUtf16(units);
            if (!path || path->empty())
                return std::nullopt;
            return HandOverRecord{dwData, std::move(*path)};
        }
        units.push_back(unit);
    }
    // Data with no zero unit is refused.
    return std::nullopt;
}
