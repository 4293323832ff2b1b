#pragma once
// ID3v2 tags built byte by byte, for the reader tests and the mutation test.
#include <zlib.h>

#include <cstdint>
#include <stdexcept>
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

// A frame sized the way the version sizes frames, with its format flags (the header's last byte).
inline std::string Frame(const std::string& id, const std::string& body, int version, char formatFlags = 0)
{
    const auto size = static_cast<std::uint32_t>(body.size());
    return id + (version >= 4 ? Synchsafe(size) : BigEndian(size)) + '\0' + formatFlags + body;
}

// The bytes as unsynchronisation stores them: a zero after each 0xFF that a zero or a byte of
// 0xE0 or more follows, or that ends the bytes.
inline std::string Unsynchronised(const std::string& bytes)
{
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += bytes[i];
        const bool last = i + 1 == bytes.size();
        if (static_cast<unsigned char>(bytes[i]) == 0xFF
            && (last || bytes[i + 1] == '\0' || static_cast<unsigned char>(bytes[i + 1]) >= 0xE0))
            out += '\0';
    }
    return out;
}

// The bytes as zlib compresses them.
inline std::string Compressed(const std::string& bytes)
{
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    if (compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
            static_cast<uLong>(bytes.size())) != Z_OK)
        throw std::runtime_error("zlib failed");
    out.resize(size);
    return out;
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

// A version 3 tag unsynchronised as a whole, as its header flag says.
inline std::string UnsynchronisedTag(const std::vector<std::string>& frames)
{
    std::string body;
    for (const std::string& frame : frames)
        body += frame;
    body = Unsynchronised(body);
    return std::string("ID3\x03\0\x80", 6) + Synchsafe(static_cast<std::uint32_t>(body.size())) + body;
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
