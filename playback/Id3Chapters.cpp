#include "playback/Id3Chapters.h"

#include "platform/system/TextHelpers.h"
#include "playback/Id3v2Reader.h"

#include <cstdint>
#include <optional>
#include <string>

namespace {

// After the element id's zero: start, end, start offset and end offset, four bytes each.
constexpr std::size_t TimesSize = 16;
constexpr double MillisecondsPerSecond = 1000;

unsigned Byte(std::string_view bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes[at]);
}

std::uint32_t BigEndian32(std::string_view bytes, std::size_t at)
{
    return (std::uint32_t{Byte(bytes, at)} << 24) | (Byte(bytes, at + 1) << 16) | (Byte(bytes, at + 2) << 8) |
        Byte(bytes, at + 3);
}

std::string_view WithoutTrailingZeros(std::string_view text)
{
    while (!text.empty() && text.back() == '\0')
        text.remove_suffix(1);
    return text;
}

// A chapter title's UTF-16 is big-endian for encoding 2 or behind the mark FE FF; a mark, when
// there is one, is skipped.
std::string Utf16Title(std::string_view text, bool bigEndianEncoding)
{
    if (text.size() < 2)
        return {};
    const bool bigEndian = bigEndianEncoding || (Byte(text, 0) == 0xFE && Byte(text, 1) == 0xFF);
    if (Byte(text, 0) == 0xFE || Byte(text, 0) == 0xFF)
        text.remove_prefix(2);
    return Utf16ToUtf8(text, bigEndian);
}

std::string TitleText(std::string_view body)
{
    const std::string_view text = body.substr(1);
    switch (Byte(body, 0)) {
    case 0: return Latin1ToUtf8(WithoutTrailingZeros(text));
    case 1: return Utf16Title(text, false);
    case 2: return Utf16Title(text, true);
    case 3: return std::string(WithoutTrailingZeros(text));
    default: return {};
    }
}

std::string FirstTitle(std::string_view subFrames, unsigned version)
{
    std::string title;
    ForEachId3v2SubFrame(subFrames, version, [&](const Id3v2Frame& frame) {
        if (frame.id != "TIT2" || frame.body.size() <= 1)
            return true;
        title = TitleText(frame.body);
        return false;
    });
    return title;
}

std::optional<Chapter> ReadChapterFrame(std::string_view body, unsigned version)
{
    const std::size_t idLength = body.find('\0');
    if (idLength == std::string_view::npos || body.size() < idLength + 1 + TimesSize)
        return std::nullopt;
    const double start = BigEndian32(body, idLength + 1) / MillisecondsPerSecond;
    return Chapter{start, Utf8ToWide(FirstTitle(body.substr(idLength + 1 + TimesSize), version))};
}

} // namespace

std::vector<Chapter> ParseId3Chapters(std::string_view tag)
{
    std::vector<Chapter> chapters;
    const unsigned version = Id3v2Version(tag);
    ForEachId3v2Frame(tag, [&](const Id3v2Frame& frame) {
        if (frame.id == "CHAP") {
            const auto chapter = ReadChapterFrame(frame.body, version);
            if (chapter)
                chapters.push_back(*chapter);
        }
        return true;
    });
    return chapters;
}
