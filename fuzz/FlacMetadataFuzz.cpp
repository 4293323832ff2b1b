// The metadata blocks of native FLAC, walked to the Vorbis comment block; the input follows the
// "fLaC" marker, behind an ID3v2 tag when it begins with one.
#include "fuzz/FuzzFile.h"
#include "fuzz/KeyValueCheck.h"
#include "platform/audio/FileTagReaders.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.compare(0, 3, "ID3") != 0)
        bytes.insert(0, "fLaC");
    const TagFile file(FuzzFilePath(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    CheckKeyValueList(ReadVorbisCommentList(file));
    return 0;
}
