#include "playback/Id3v2Reader.h"

#include "platform/system/TextHelpers.h"

#include <algorithm>

namespace {

constexpr std::uint64_t HeaderSize = 10;
constexpr std::uint64_t FrameHeaderSize = 10;
constexpr unsigned ExtendedHeaderFlag = 0x40;
constexpr unsigned char EncodingLatin1 = 0;
constexpr unsigned char EncodingUtf16Bom = 1;
constexpr unsigned char EncodingUtf16Be = 2;
constexpr unsigned char EncodingUtf8 = 3;
constexpr std::size_t CommentLanguageSize = 3;
constexpr char32_t Replacement = 0xFFFD;

unsigned Byte(std::string_view bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes[at]);
}

// Seven bits from each of four bytes, most significant first.
std::uint64_t Synchsafe32(std::string_view bytes, std::size_t at)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 7) | (Byte(bytes, at + i) & 0x7F);
    return value;
}

std::uint64_t FrameSize(std::string_view bytes, std::size_t at, unsigned version)
{
    return version < 4 ? Id3v2BigEndian32(bytes, at) : Synchsafe32(bytes, at);
}

bool IsTagHeader(std::string_view tag)
{
    return tag.size() >= HeaderSize && tag.substr(0, 3) == "ID3";
}

// Where the tag ends: its declared size, or the view's end when the view is shorter.
std::uint64_t TagEnd(std::string_view tag)
{
    return std::min<std::uint64_t>(HeaderSize + Synchsafe32(tag, 6), tag.size());
}

// Version 3 counts the extended header without its size field, version 4 with it.
std::uint64_t FirstFrameOffset(std::string_view tag, unsigned version, std::uint64_t end)
{
    if ((Byte(tag, 5) & ExtendedHeaderFlag) == 0)
        return HeaderSize;
    if (HeaderSize + 4 > end)
        return end;
    return version < 4 ? HeaderSize + Id3v2BigEndian32(tag, 10) + 4 : HeaderSize + Synchsafe32(tag, 10);
}

// Frames from pos up to end; a zero id byte ends the walk only where the caller says padding may
// start.
void WalkFrames(std::string_view area, std::uint64_t pos, std::uint64_t end, unsigned version, bool zeroIdEnds,
    const Id3v2FrameVisitor& visit)
{
    while (pos + FrameHeaderSize <= end) {
        if (zeroIdEnds && Byte(area, pos) == 0)
            return;
        const std::uint64_t size = FrameSize(area, pos + 4, version);
        if (size == 0 || pos + FrameHeaderSize + size > end)
            return;
        const Id3v2Frame frame{area.substr(pos, 4), area.substr(pos + FrameHeaderSize, size)};
        if (!visit(frame))
            return;
        pos += FrameHeaderSize + size;
    }
}

std::string_view WithoutTrailingZeros(std::string_view text)
{
    while (!text.empty() && text.back() == '\0')
        text.remove_suffix(1);
    return text;
}

std::string_view WithoutTrailingZeroPairs(std::string_view text)
{
    while (text.size() >= 2 && text[text.size() - 1] == '\0' && text[text.size() - 2] == '\0')
        text.remove_suffix(2);
    return text;
}

std::string_view UpToZero(std::string_view text)
{
    return text.substr(0, text.find('\0'));
}

// The offset past the zero that ends a comment's description, 0 when it has no end.
std::size_t CommentTextOffset(std::string_view body)
{
    const bool wide = Byte(body, 0) == EncodingUtf16Bom || Byte(body, 0) == EncodingUtf16Be;
    const std::size_t step = wide ? 2 : 1;
    for (std::size_t at = 1 + CommentLanguageSize; at + step <= body.size(); at += step) {
        if (body[at] == '\0' && (!wide || body[at + 1] == '\0'))
            return at + step;
    }
    return 0;
}

// A chapter title's UTF-16 is big-endian for encoding 2 or behind the mark FE FF; a mark, when
// there is one, is skipped.
std::string ChapterUtf16(std::string_view text, bool bigEndianEncoding)
{
    if (text.size() < 2)
        return {};
    const bool bigEndian = bigEndianEncoding || (Byte(text, 0) == 0xFE && Byte(text, 1) == 0xFF);
    if (Byte(text, 0) == 0xFE || Byte(text, 0) == 0xFF)
        text.remove_prefix(2);
    return Utf16ToUtf8(text, bigEndian);
}

std::string DecodeComment(std::string_view body)
{
    if (body.empty())
        return {};
    const std::size_t text = CommentTextOffset(body);
    if (text == 0)
        return {};
    return DecodeId3Text(std::string(1, body[0]).append(body.substr(text)));
}

} // namespace

unsigned Id3v2Version(std::string_view tag)
{
    return IsTagHeader(tag) ? Byte(tag, 3) : 0;
}

void ForEachId3v2Frame(std::string_view tag, const Id3v2FrameVisitor& visit)
{
    if (!IsTagHeader(tag))
        return;
    const unsigned version = Byte(tag, 3);
    const std::uint64_t end = TagEnd(tag);
    WalkFrames(tag, FirstFrameOffset(tag, version, end), end, version, true, visit);
}

void ForEachId3v2SubFrame(std::string_view area, unsigned version, const Id3v2FrameVisitor& visit)
{
    WalkFrames(area, 0, area.size(), version, false, visit);
}

std::string FindId3v2Frame(std::string_view tag, std::string_view frameId)
{
    std::string text;
    ForEachId3v2Frame(tag, [&](const Id3v2Frame& frame) {
        if (frame.id != frameId)
            return true;
        text = frameId == "COMM" ? DecodeComment(frame.body) : DecodeId3Text(frame.body);
        return false;
    });
    return text;
}

std::string DecodeId3Text(std::string_view body)
{
    if (body.size() < 2)
        return {};
    const std::string_view text = body.substr(1);
    switch (Byte(body, 0)) {
    case EncodingLatin1: return Latin1ToUtf8(UpToZero(WithoutTrailingZeros(text)));
    case EncodingUtf16Bom:
        if (text.size() < 2)
            return {};
        return Utf16ToUtf8(WithoutTrailingZeroPairs(text.substr(2)), Byte(text, 0) == 0xFE && Byte(text, 1) == 0xFF);
    case EncodingUtf16Be: return Utf16ToUtf8(WithoutTrailingZeroPairs(text), true);
    case EncodingUtf8: return std::string(WithoutTrailingZeros(text));
    default: return {};
    }
}

std::uint32_t Id3v2BigEndian32(std::string_view bytes, std::size_t at)
{
    return (std::uint32_t{Byte(bytes, at)} << 24) | (Byte(bytes, at + 1) << 16) | (Byte(bytes, at + 2) << 8) |
        Byte(bytes, at + 3);
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian)
{
    std::wstring out;
    const auto unit = [&](std::size_t at) -> char32_t {
        return bigEndian ? (Byte(bytes, at) << 8) | Byte(bytes, at + 1) : (Byte(bytes, at + 1) << 8) | Byte(bytes, at);
    };
    for (std::size_t at = 0; at + 2 <= bytes.size(); at += 2) {
        const char32_t first = unit(at);
        if (first == 0)
            break;
        if (first >= 0xD800 && first < 0xDC00 && at + 4 <= bytes.size()) {
            const char32_t second = unit(at + 2);
            if (second >= 0xDC00 && second < 0xE000) {
                out += static_cast<wchar_t>(0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
                at += 2;
                continue;
            }
        }
        out += static_cast<wchar_t>(first >= 0xD800 && first < 0xE000 ? Replacement : first);
    }
    return WideToUtf8(out);
}

// Each byte is the code point of the same number; the text ends at its first zero, as every
// converted tag text does.
std::string Latin1ToUtf8(std::string_view bytes)
{
    std::wstring wide;
    for (const char c : bytes)
        wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return WideToUtf8(wide);
}

std::string DecodeId3ChapterTitle(std::string_view body)
{
    if (body.empty())
        return {};
    const std::string_view text = body.substr(1);
    switch (Byte(body, 0)) {
    case EncodingLatin1: return Latin1ToUtf8(WithoutTrailingZeros(text));
    case EncodingUtf16Bom: return ChapterUtf16(text, false);
    case EncodingUtf16Be: return ChapterUtf16(text, true);
    case EncodingUtf8: return std::string(WithoutTrailingZeros(text));
    default: return {};
    }
}

std::string Utf8OrLatin1(std::string_view text)
{
    return IsValidUtf8(text) ? std::string(text) : Latin1ToUtf8(text);
}

std::string_view Id3v2BlockView(const char* block)
{
    if (block == nullptr)
        return {};
    const std::string_view header(block, HeaderSize);
    if (!IsTagHeader(header))
        return {};
    return std::string_view(block, HeaderSize + Synchsafe32(header, 6));
}
