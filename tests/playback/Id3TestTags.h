#pragma once
// ID3v2 tags built byte by byte, for the reader tests and the mutation test.
#include <cstdint>
#include <string>
#include <vector>

namespace id3test {

// Four 7-bit groups, most significant first.
inline std::string Synchsafe(std::uint32_t n)
{
    return {static_cast<char>((n >> 21) & 0x7F), static_cast<char>((n >> 14) & 0x7F),
        static_cast<char>((n >> 7) & 0x7F), static_cast<char>(n & 0x7F)};
}

inline std::string BigEndian(std::uint32_t n)
{
    return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
}

// A frame sized the way the version sizes frames.
inline std::string Frame(const std::string& id, const std::string& body, int version)
{
    const auto size = static_cast<std::uint32_t>(body.size());
    return id + (version >= 4 ? Synchsafe(size) : BigEndian(size)) + std::string(2, '\0') + body;
}

// extended: the extended header's bytes after its size field, or none.
inline std::string Tag(int version, const std::vector<std::string>& frames, const std::string* extended = nullptr)
{
    std::string body;
    if (extended != nullptr) {
        const auto size = static_cast<std::uint32_t>(extended->size());
        body += version >= 4 ? Synchsafe(size + 4) : BigEndian(size);
        body += *extended;
    }
    for (const std::string& frame : frames)
        body += frame;
    const char flags = extended != nullptr ? 0x40 : 0;
    return std::string("ID3") + static_cast<char>(version) + '\0' + flags +
        Synchsafe(static_cast<std::uint32_t>(body.size())) + body;
}

inline std::string Latin1Text(const std::string& text)
{
    return '\0' + text;
}

// A chapter from start to end (milliseconds), with its sub-frames.
inline std::string ChapterFrame(const std::string& element, std::uint32_t start, std::uint32_t end,
    const std::string& subFrames, int version)
{
    return Frame("CHAP", element + '\0' + BigEndian(start) + BigEndian(end) + BigEndian(0xFFFFFFFF) +
        BigEndian(0xFFFFFFFF) + subFrames, version);
}

} // namespace id3test
