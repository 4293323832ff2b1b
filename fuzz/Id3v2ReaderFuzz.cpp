// libFuzzer target: any bytes as an ID3v2 tag, through the frame lookup the tag texts use and the
// chapter reader; the sanitizers catch every read past the input. Two oracles: no text comes out
// longer than the most a lookup gives, nor, unless a compressed frame may be in the input, than
// three bytes per byte in (a Latin-1 byte, read as Windows-1252, is at most three, a zero between
// values " / "), and no chapter title longer than the most a lookup gives; and the input written
// as the values of a Latin-1 title frame, in each version's layout, reads back as those values
// joined by " / ".
#include "platform/system/AnsiCodePage.h"
#include "playback/Id3Chapters.h"
#include "playback/Id3v2Reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// Where a zlib stream could start: deflate (8) with a window of at most 32 KiB, no preset
// dictionary (which inflating without one refuses), and a check that makes the two bytes a
// multiple of 31. Undoing unsynchronisation only joins 0xFF to the byte after it, which starts no
// stream.
bool MayHoldZlibStream(std::string_view bytes)
{
    for (std::size_t at = 0; at + 1 < bytes.size(); ++at) {
        const unsigned method = static_cast<unsigned char>(bytes[at]);
        const unsigned flags = static_cast<unsigned char>(bytes[at + 1]);
        if ((method & 0x0F) == 8 && (method >> 4) <= 7 && (flags & 0x20) == 0 && (method * 256 + flags) % 31 == 0)
            return true;
    }
    return false;
}

void Check(bool holds)
{
    if (!holds)
        __builtin_trap();
}

std::string SizeBytes(std::size_t size, int version)
{
    std::string bytes;
    const int count = version == 2 ? 3 : 4;
    const int bits = version == 4 ? 7 : 8;
    for (int i = count - 1; i >= 0; --i)
        bytes += static_cast<char>((size >> (bits * i)) & ((1u << bits) - 1));
    return bytes;
}

std::string TitleTag(std::string_view values, int version)
{
    const std::string body = '\0' + std::string(values);
    const std::string frame = (version == 2 ? "TT2" : "TIT2") + SizeBytes(body.size(), version)
        + (version == 2 ? "" : std::string(2, '\0')) + body;
    return std::string("ID3") + static_cast<char>(version) + std::string(2, '\0') + SizeBytes(frame.size(), 4) + frame;
}

std::string JoinedLatin1(std::string_view values)
{
    std::string joined;
    std::string value;
    const auto flush = [&] {
        if (!value.empty())
            joined += (joined.empty() ? "" : " / ") + value;
        value.clear();
    };
    for (const char c : values) {
        if (c == '\0') {
            flush();
            continue;
        }
        value += AnsiToUtf8(std::string_view(&c, 1));
    }
    flush();
    return joined;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view tag(reinterpret_cast<const char*>(data), size);
    const std::size_t most = MayHoldZlibStream(tag) ? MaxId3v2Text : std::min(3 * size, MaxId3v2Text);
    for (const char* id : {"TIT2", "TPE1", "COMM", "TRCK"})
        Check(FindId3v2Frame(tag, id).size() <= most);
    for (const Chapter& chapter : ParseId3Chapters(tag))
        Check(chapter.title.size() <= MaxId3v2Text);
    Check(DecodeId3Text(tag).size() <= 3 * size);
    if (3 * size <= MaxId3v2Text) {
        const std::string expected = JoinedLatin1(tag);
        for (const int version : {2, 3, 4})
            Check(FindId3v2Frame(TitleTag(tag, version), "TIT2") == expected);
    }
    return 0;
}
