/*
 * Each byte maps to a character through one lookup: bytes outside 0x80 to 0x9F pass through as
 * their own number, and the rest come from the table. The two entry points differ only in how they
 * treat a hole and a zero byte.
 */
#include "platform/system/AnsiCodePage.h"

#include "platform/system/TextHelpers.h"

#include <array>

namespace {

// 0x80 to 0x9F, the only range where Windows-1252 differs from Latin-1; 0 marks a hole.
constexpr std::array<wchar_t, 32> HighControlRange = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The character of the byte, 0 for a hole.
wchar_t CharacterOf(unsigned char byte)
{
    // Example: byte 0x41 stays 0x41, while byte 0x85 reads entry 5 of the table.
    return byte < 0x80 || byte > 0x9F ? static_cast<wchar_t>(byte) : HighControlRange[byte - 0x80];
}

} // namespace

std::optional<std::wstring> AnsiToWide(std::string_view bytes)
{
    std::wstring out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const wchar_t mapped = CharacterOf(static_cast<unsigned char>(c));
        // A zero byte also maps to 0, so the test on c keeps it as a character; only a hole
        // refuses the text.
        if (mapped == 0 && c != '\0')
            return std::nullopt;
        out += mapped;
    }
    return out;
}

std::string AnsiToUtf8(std::string_view bytes)
{
    std::wstring wide;
    wide.reserve(bytes.size());
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0)
            break;
        const wchar_t mapped = CharacterOf(byte);
        // A hole keeps the byte's own number instead of being dropped, so there is one character
        // per byte up to the first zero.
        wide += mapped != 0 ? mapped : static_cast<wchar_t>(byte);
    }
    return WideToUtf8(wide);
}
