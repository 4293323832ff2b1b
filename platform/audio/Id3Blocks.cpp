// Raw ID3v1 and ID3v2 blocks, handed to the program's own frame and field readers unparsed.
#include "platform/audio/FileTagReaders.h"
#include "platform/audio/FileTags.h"

namespace {

constexpr std::size_t Id3v1Length = 128;
constexpr std::size_t Id3v2HeaderLength = 10;
constexpr unsigned char Id3v2FooterFlag = 0x10;

struct Id3v2Header {
    unsigned version = 0;
    unsigned flags = 0;
    std::uint32_t bodyLength = 0;
};

// The header as the ID3v2 standard fixes it: "ID3", a known major version, a revision other
// than 0xFF and four size bytes of seven bits each.
std::optional<Id3v2Header> ParseId3v2Header(const std::string& header)
{
    if (header.size() < Id3v2HeaderLength || header.compare(0, 3, "ID3") != 0)
        return std::nullopt;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(header[i]); };
    if (byte(3) < 2 || byte(3) > 4 || byte(4) == 0xFF)
        return std::nullopt;
    Id3v2Header parsed { byte(3), byte(5), 0 };
    for (std::size_t i = 6; i < 10; ++i) {
        if (byte(i) & 0x80)
            return std::nullopt;
        parsed.bodyLength = (parsed.bodyLength << 7) | byte(i);
    }
    return parsed;
}

} // namespace

std::optional<std::uint64_t> Id3v2TagLength(const TagFile& file)
{
    std::string header;
    if (!file.Read(0, Id3v2HeaderLength, header) || header.compare(0, 3, "ID3") != 0)
        return 0;
    const auto parsed = ParseId3v2Header(header);
    if (!parsed)
        return std::nullopt;
    std::uint64_t length = Id3v2HeaderLength + std::uint64_t { parsed->bodyLength };
    if (parsed->version >= 4 && (parsed->flags & Id3v2FooterFlag))
        length += Id3v2HeaderLength;
    if (length > file.Size())
        return std::nullopt;
    return length;
}

std::optional<std::string> ReadId3v2Block(const TagFile& file)
{
    const auto length = Id3v2TagLength(file);
    std::string block;
    if (!length || *length == 0 || !file.Read(0, *length, block))
        return std::nullopt;
    block.append(Id3v2BlockPadding, '\0');
    return block;
}

std::optional<std::string> ReadId3v1Block(const TagFile& file)
{
    std::string block;
    if (file.Size() < Id3v1Length || !file.Read(file.Size() - Id3v1Length, Id3v1Length, block))
        return std::nullopt;
    if (block.compare(0, 3, "TAG") != 0)
        return std::nullopt;
    return block;
}
