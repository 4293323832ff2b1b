// libFuzzer target: any bytes as a key-value list of Vorbis comments, through the chapter reader.
#include "playback/VorbisChapters.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view list(reinterpret_cast<const char*>(data), size);
    ParseVorbisChapters(list);
    ParseChapterTime(list);
    return 0;
}
