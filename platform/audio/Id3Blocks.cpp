// Raw ID3v1 and ID3v2 blocks, handed to the program's own frame and field readers unparsed. The
// ID3v2 tag stands at the start of the file, in a chunk of a WAV or AIFF file, or where the header
// of a DSF file points.
#include "platform/audio/FileTagReaders.h"
#include "platform/audio/FileTags.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr std::size_t Id3v1Length = 128;
constexpr std::size_t Id3v2HeaderLength = 10;
constexpr unsigned char Id3v2FooterFlag = 0x10;
constexpr std::size_t ChunkHeaderLength = 8;
constexpr std::size_t ContainerHeaderLength = 12;
// A DSF file's "DSD " chunk: its id, its size, the file's size and where the tag starts (0 for
// none), the numbers 8 bytes each, least significant first.
constexpr std::size_t DsfHeaderLength = 28;
constexpr std::size_t DsfTagPointerAt = 20;
// Far more chunks than any WAV or AIFF file holds; a file of tiny chunks is not walked to its end.
constexpr int MaxChunks = 4096;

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

// The length of the tag at offset, 0 when none starts there, nullopt when it is malformed or
// passes limit.
std::optional<std::uint64_t> TagLengthAt(const TagFile& file, std::uint64_t offset, std::uint64_t limit)
{
    std::string header;
    if (!file.Read(offset, Id3v2HeaderLength, header) || header.compare(0, 3, "ID3") != 0)
        return 0;
    const auto parsed = ParseId3v2Header(header);
    if (!parsed)
        return std::nullopt;
    std::uint64_t length = Id3v2HeaderLength + std::uint64_t { parsed->bodyLength };
    if (parsed->version >= 4 && (parsed->flags & Id3v2FooterFlag))
        length += Id3v2HeaderLength;
    if (offset + length > limit)
        return std::nullopt;
    return length;
}

std::uint32_t ChunkSize(std::string_view header, bool littleEndian)
{
    std::uint32_t size = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t at = littleEndian ? ChunkHeaderLength - 1 - i : 4 + i;
        size = (size << 8) | static_cast<unsigned char>(header[at]);
    }
    return size;
}

struct Chunk {
    std::uint64_t offset = 0; // of the chunk's data
    std::uint64_t size = 0;
};

// The "id3 " or "ID3 " chunk of a RIFF WAVE file (little-endian sizes) or of a FORM AIFF or AIFC
// file (big-endian sizes), where those formats keep an ID3v2 tag.
std::optional<Chunk> FindId3Chunk(const TagFile& file)
{
    std::string header;
    if (!file.Read(0, ContainerHeaderLength, header))
        return std::nullopt;
    const bool riff = header.compare(0, 4, "RIFF") == 0 && header.compare(8, 4, "WAVE") == 0;
    const bool form = header.compare(0, 4, "FORM") == 0
        && (header.compare(8, 4, "AIFF") == 0 || header.compare(8, 4, "AIFC") == 0);
    if (!riff && !form)
        return std::nullopt;
    std::uint64_t at = ContainerHeaderLength;
    for (int n = 0; n < MaxChunks && file.Read(at, ChunkHeaderLength, header); ++n) {
        const std::uint64_t size = ChunkSize(header, riff);
        if (header.compare(0, 4, "id3 ") == 0 || header.compare(0, 4, "ID3 ") == 0)
            return Chunk{at + ChunkHeaderLength, size};
        at += ChunkHeaderLength + size + (size & 1);
    }
    return std::nullopt;
}

std::uint64_t LittleEndian64(std::string_view bytes, std::size_t at)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 8; ++i)
        value |= std::uint64_t { static_cast<unsigned char>(bytes[at + i]) } << (8 * i);
    return value;
}

// Where a DSF file keeps its tag: at the end, after the audio, as its header says.
std::optional<std::uint64_t> DsfTagOffset(const TagFile& file)
{
    std::string header;
    if (!file.Read(0, DsfHeaderLength, header) || header.compare(0, 4, "DSD ") != 0)
        return std::nullopt;
    const std::uint64_t offset = LittleEndian64(header, DsfTagPointerAt);
    if (offset < DsfHeaderLength || offset >= file.Size())
        return std::nullopt;
    return offset;
}

std::optional<std::string> ReadTagAt(const TagFile& file, std::uint64_t offset, std::uint64_t limit)
{
    const auto length = TagLengthAt(file, offset, limit);
    std::string block;
    if (!length || *length == 0 || !file.Read(offset, *length, block))
        return std::nullopt;
    block.append(Id3v2BlockPadding, '\0');
    return block;
}

} // namespace

std::optional<std::uint64_t> Id3v2TagLength(const TagFile& file)
{
    return TagLengthAt(file, 0, file.Size());
}

std::optional<std::string> ReadId3v2Block(const TagFile& file)
{
    if (const std::optional<Chunk> chunk = FindId3Chunk(file))
        return ReadTagAt(file, chunk->offset, std::min(chunk->offset + chunk->size, file.Size()));
    if (const std::optional<std::uint64_t> offset = DsfTagOffset(file))
        return ReadTagAt(file, *offset, file.Size());
    return ReadTagAt(file, 0, file.Size());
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
