#pragma once
// Packets of one logical stream of an Ogg file, reassembled from its pages as they come, for the
// header packets at the stream's start. Every page is checked (capture pattern, version, CRC,
// sequence); a damaged, missing or cut page ends the stream.
#include "platform/audio/TagFile.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

// Ogg's page checksum over a whole page (header, lacing and body), its own field read as zero.
std::uint32_t OggPageChecksum(std::string_view page);

struct OggStreamStart {
    std::uint32_t serial = 0;
    std::uint64_t pageOffset = 0;
    std::string firstPacket;
};

// The beginning-of-stream pages from offset on, in file order, each with its stream's first
// packet (a multiplexed file opens with one per stream); empty when no valid one is there.
std::deque<OggStreamStart> ReadOggStreamStarts(const TagFile& file, std::uint64_t offset);

class OggPacketReader {
public:
    // Reads the stream with this serial from the page at offset, which begins its first packet.
    OggPacketReader(const TagFile& file, std::uint32_t serial, std::uint64_t offset);

    // The next complete packet; nullopt when the stream is damaged, cut short or ends first.
    std::optional<std::string> Next();

private:
    bool ReadNextPageOfStream();

    const TagFile& file_;
    std::uint32_t serial_;
    std::uint64_t offset_;
    std::optional<std::uint32_t> lastSequence_;
    std::optional<std::string> partial_; // a packet begun on an earlier page
    std::deque<std::string> complete_;
};
