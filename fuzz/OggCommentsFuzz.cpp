// Vorbis, Opus and Ogg FLAC comments read from Ogg pages. Every page found is given its right
// checksum first, so that inputs get past the page check to the packet and comment readers.
#include "fuzz/FuzzFile.h"
#include "fuzz/KeyValueCheck.h"
#include "platform/audio/FileTagReaders.h"
#include "platform/audio/OggPackets.h"

#include <string>

namespace {

void FixChecksums(std::string& bytes)
{
    for (std::size_t at = 0; at + 27 <= bytes.size() && bytes.compare(at, 4, "OggS") == 0;) {
        const auto segments = static_cast<unsigned char>(bytes[at + 26]);
        std::size_t length = 27 + segments;
        for (std::size_t i = 0; i < segments && at + 27 + i < bytes.size(); ++i)
            length += static_cast<unsigned char>(bytes[at + 27 + i]);
        if (at + length > bytes.size())
            return;
        const std::uint32_t crc = OggPageChecksum(std::string_view(bytes).substr(at, length));
        for (int i = 0; i < 4; ++i)
            bytes[at + 22 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
        at += length;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    FixChecksums(bytes);
    const TagFile file(FuzzFilePath(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    CheckKeyValueList(ReadVorbisCommentList(file));
    return 0;
}
