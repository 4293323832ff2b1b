// Vorbis comments read straight from the file: the comment header packet of Ogg Vorbis, Opus and
// Ogg FLAC streams, and the VORBIS_COMMENT metadata block of native FLAC. Read raw, every key
// keeps its spelling and CHAPTERnnn entries stay in the list.
#include "platform/audio/ByteOrder.h"
#include "platform/audio/FileTagReaders.h"
#include "platform/audio/OggPackets.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr unsigned char FlacLastBlockFlag = 0x80;
constexpr unsigned FlacVorbisCommentBlock = 4;
constexpr unsigned FlacInvalidBlock = 127;
constexpr std::size_t FlacBlockHeaderLength = 4;
// The most a block's 24-bit length can name: a comment block that runs past its declared length
// is read again over this much of the file.
constexpr std::uint64_t FlacLongestBlock = (1u << 24) - 1;

// How each Ogg mapping begins its first two packets: the comments follow the second packet's
// prefix, or, in Ogg FLAC, fill the metadata block that the second packet holds.
struct OggCommentMapping {
    std::string_view identification;
    std::string_view commentPrefix;
    bool commentsInFlacBlock = false;
};

constexpr OggCommentMapping OggMappings[] = {
    { std::string_view("\x01vorbis", 7), std::string_view("\x03vorbis", 7) },
    { "OpusHead", "OpusTags" },
    { std::string_view("\x7F" "FLAC", 5), {}, true },
};

std::uint32_t BigEndian24(std::string_view bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 3; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// One length-prefixed string of the comment structure; advances at past it.
std::optional<std::string_view> NextCommentString(std::string_view body, std::size_t& at)
{
    if (body.size() - at < 4)
        return std::nullopt;
    const std::uint32_t length = LittleEndian32(body, at);
    at += 4;
    if (length > body.size() - at)
        return std::nullopt;
    const std::string_view text = body.substr(at, length);
    at += length;
    return text;
}

// The vendor string, the comment count and the comments, each length-prefixed (little-endian);
// whatever follows them (Vorbis's framing bit, Opus padding) is not part of the list.
std::optional<std::string> ParseCommentStructure(std::string_view body)
{
    std::size_t at = 0;
    if (!NextCommentString(body, at) || body.size() - at < 4)
        return std::nullopt;
    const std::uint32_t count = LittleEndian32(body, at);
    at += 4;
    if (count > (body.size() - at) / 4)
        return std::nullopt;
    std::vector<std::string> comments;
    comments.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto comment = NextCommentString(body, at);
        if (!comment)
            return std::nullopt;
        comments.emplace_back(*comment);
    }
    return JoinKeyValueItems(comments);
}

std::optional<std::string> ParseFlacCommentBlockPacket(std::string_view packet)
{
    if (packet.size() < FlacBlockHeaderLength
        || (static_cast<unsigned char>(packet[0]) & 0x7Fu) != FlacVorbisCommentBlock
        || BigEndian24(packet, 1) > packet.size() - FlacBlockHeaderLength)
        return std::nullopt;
    return ParseCommentStructure(packet.substr(FlacBlockHeaderLength, BigEndian24(packet, 1)));
}

// The first stream of a known mapping is read; others (a video stream beside it) are skipped.
std::optional<std::string> ReadOggComments(const TagFile& file, std::uint64_t offset)
{
    for (const OggStreamStart& start : ReadOggStreamStarts(file, offset)) {
        for (const OggCommentMapping& mapping : OggMappings) {
            if (!start.firstPacket.starts_with(mapping.identification))
                continue;
            OggPacketReader packets(file, start.serial, start.pageOffset);
            const auto first = packets.Next();
            const auto second = first ? packets.Next() : std::nullopt;
            if (!second || !second->starts_with(mapping.commentPrefix))
                return std::nullopt;
            if (mapping.commentsInFlacBlock)
                return ParseFlacCommentBlockPacket(*second);
            return ParseCommentStructure(
                std::string_view(*second).substr(mapping.commentPrefix.size()));
        }
    }
    return std::nullopt;
}

// Some taggers write the comment block's length too short; as the common readers do, the
// comments are then read on past it, from the bytes that follow.
std::optional<std::string> ReadFlacCommentBlock(const TagFile& file, std::uint64_t offset, std::uint32_t length)
{
    std::string body;
    if (!file.Read(offset, length, body))
        return std::nullopt;
    if (auto comments = ParseCommentStructure(body))
        return comments;
    const std::uint64_t rest = std::min(file.Size() - offset, FlacLongestBlock);
    if (rest <= length || !file.Read(offset, static_cast<std::size_t>(rest), body))
        return std::nullopt;
    return ParseCommentStructure(body);
}

// Walks the metadata blocks after "fLaC" up to the comment block or the last block.
std::optional<std::string> ReadFlacComments(const TagFile& file, std::uint64_t offset)
{
    std::string header;
    for (bool last = false; !last;) {
        if (!file.Read(offset, FlacBlockHeaderLength, header))
            return std::nullopt;
        const auto type = static_cast<unsigned char>(header[0]) & 0x7Fu;
        const std::uint32_t length = BigEndian24(header, 1);
        last = static_cast<unsigned char>(header[0]) & FlacLastBlockFlag;
        offset += FlacBlockHeaderLength;
        if (type == FlacInvalidBlock)
            return std::nullopt;
        if (type == FlacVorbisCommentBlock)
            return ReadFlacCommentBlock(file, offset, length);
        offset += length;
    }
    return std::nullopt;
}

} // namespace

// Taggers sometimes put an ID3v2 tag before the stream, which decoders step over; so do we.
std::optional<std::string> ReadVorbisCommentList(const TagFile& file)
{
    const auto streamOffset = Id3v2TagLength(file);
    std::string magic;
    if (!streamOffset || !file.Read(*streamOffset, 4, magic))
        return std::nullopt;
    if (magic == "OggS")
        return ReadOggComments(file, *streamOffset);
    if (magic == "fLaC")
        return ReadFlacComments(file, *streamOffset + 4);
    return std::nullopt;
}
