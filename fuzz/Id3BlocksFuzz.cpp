// The ID3v1 and ID3v2 blocks of a file: the v2 block is never longer than the file, and either
// block begins with its marker.
#include "fuzz/FuzzFile.h"
#include "platform/audio/FileTagReaders.h"
#include "platform/audio/FileTags.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const TagFile file(FuzzFilePath(data, size));
    if (const auto v2 = ReadId3v2Block(file)) {
        if (v2->compare(0, 3, "ID3") != 0 || v2->size() > size + Id3v2BlockPadding)
            __builtin_trap();
    }
    if (const auto v1 = ReadId3v1Block(file)) {
        if (v1->size() != 128 || v1->compare(0, 3, "TAG") != 0)
            __builtin_trap();
    }
    return 0;
}
