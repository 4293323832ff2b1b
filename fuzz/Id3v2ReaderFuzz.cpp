// libFuzzer target: any bytes as an ID3v2 tag, through the frame lookup the tag texts use and the
// chapter reader. The sanitizers catch every read past the input.
#include "playback/Id3Chapters.h"
#include "playback/Id3v2Reader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view tag(reinterpret_cast<const char*>(data), size);
    for (const char* id : {"TIT2", "TPE1", "COMM", "TRCK"})
        FindId3v2Frame(tag, id);
    ParseId3Chapters(tag);
    DecodeId3Text(tag);
    return 0;
}
