#include "platform/audio/OggPackets.h"

#include "platform/audio/ByteOrder.h"

#include <array>

namespace {

constexpr std::size_t PageHeaderLength = 27;
constexpr unsigned char ContinuedPacketFlag = 0x01;
constexpr unsigned char StreamStartFlag = 0x02;
// Header packets with cover art run to a few megabytes; a "packet" far past that is a damaged
// lacing table, and reading on would only fill memory.
constexpr std::size_t MaximumPacketLength = 64u << 20;

struct OggPage {
    bool continued = false;
    bool streamStart = false;
    std::uint32_t serial = 0;
    std::uint32_t sequence = 0;
    std::string lacing;
    std::string body;
    std::uint64_t nextOffset = 0;
};

// Ogg's CRC-32: polynomial 0x04C11DB7, most significant bit first, no reflection, no final xor.
const std::array<std::uint32_t, 256>& CrcTable()
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> entries {};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            for (int bit = 0; bit < 8; ++bit)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            entries[i] = r;
        }
        return entries;
    }();
    return table;
}

// The header and lacing come apart from the body, which can run to megabytes of cover art.
std::uint32_t PageCrc(std::string_view header, std::string_view body)
{
    std::uint32_t crc = 0;
    const auto feed = [&crc](unsigned char byte) {
        crc = (crc << 8) ^ CrcTable()[((crc >> 24) ^ byte) & 0xFF];
    };
    for (std::size_t i = 0; i < header.size(); ++i)
        feed(i >= 22 && i < 26 ? 0 : static_cast<unsigned char>(header[i]));
    for (char byte : body)
        feed(static_cast<unsigned char>(byte));
    return crc;
}

std::optional<OggPage> ReadOggPage(const TagFile& file, std::uint64_t offset)
{
    std::string header;
    if (!file.Read(offset, PageHeaderLength, header) || header.compare(0, 4, "OggS") != 0
        || header[4] != 0)
        return std::nullopt;
    OggPage page;
    const auto segments = static_cast<unsigned char>(header[26]);
    if (!file.Read(offset + PageHeaderLength, segments, page.lacing))
        return std::nullopt;
    std::size_t bodyLength = 0;
    for (char value : page.lacing)
        bodyLength += static_cast<unsigned char>(value);
    const std::uint64_t bodyOffset = offset + PageHeaderLength + segments;
    if (!file.Read(bodyOffset, bodyLength, page.body)
        || PageCrc(header + page.lacing, page.body) != LittleEndian32(header, 22))
        return std::nullopt;
    const auto flags = static_cast<unsigned char>(header[5]);
    page.continued = flags & ContinuedPacketFlag;
    page.streamStart = flags & StreamStartFlag;
    page.serial = LittleEndian32(header, 14);
    page.sequence = LittleEndian32(header, 18);
    page.nextOffset = bodyOffset + bodyLength;
    return page;
}

// The first packet of a page that starts a stream, when it ends on that page.
std::optional<std::string> FirstPacketOfPage(const OggPage& page)
{
    std::size_t length = 0;
    for (char value : page.lacing) {
        length += static_cast<unsigned char>(value);
        if (static_cast<unsigned char>(value) < 255)
            return page.body.substr(0, length);
    }
    return std::nullopt;
}

} // namespace

std::uint32_t OggPageChecksum(std::string_view page)
{
    return PageCrc(page, {});
}

std::deque<OggStreamStart> ReadOggStreamStarts(const TagFile& file, std::uint64_t offset)
{
    std::deque<OggStreamStart> starts;
    for (auto page = ReadOggPage(file, offset); page && page->streamStart;
         page = ReadOggPage(file, offset)) {
        if (auto packet = FirstPacketOfPage(*page); packet && !page->continued)
            starts.push_back({ page->serial, offset, std::move(*packet) });
        offset = page->nextOffset;
    }
    return starts;
}

OggPacketReader::OggPacketReader(const TagFile& file, std::uint32_t serial, std::uint64_t offset)
    : file_(file), serial_(serial), offset_(offset)
{
}

std::optional<std::string> OggPacketReader::Next()
{
    while (complete_.empty()) {
        if (!ReadNextPageOfStream())
            return std::nullopt;
    }
    std::string packet = std::move(complete_.front());
    complete_.pop_front();
    return packet;
}

// Pages of other streams are stepped over. A page must follow the stream's previous one in
// sequence and say whether it continues a packet exactly when one is open; anything else means
// a page was lost or damaged, and the packet spanning it cannot be trusted.
bool OggPacketReader::ReadNextPageOfStream()
{
    std::optional<OggPage> page;
    do {
        page = ReadOggPage(file_, offset_);
        if (!page)
            return false;
        offset_ = page->nextOffset;
    } while (page->serial != serial_);
    if ((lastSequence_ && page->sequence != *lastSequence_ + 1)
        || page->continued != partial_.has_value())
        return false;
    lastSequence_ = page->sequence;
    std::size_t at = 0;
    for (char value : page->lacing) {
        const auto length = static_cast<unsigned char>(value);
        std::string& packet = partial_ ? *partial_ : partial_.emplace();
        if (packet.size() + length > MaximumPacketLength)
            return false;
        packet.append(page->body, at, length);
        at += length;
        if (length < 255) {
            complete_.push_back(std::move(packet));
            partial_.reset();
        }
    }
    return true;
}
