#pragma once
// File names handed to the library: wide text with BASS_UNICODE, else UTF-8.
#include <cstdint>
#include <string>

#include "platform/audio/AudioLibrary.h"
#include "platform/system/TextHelpers.h"

namespace audio {

inline std::string PathArgument(const void* file, std::uint32_t flags)
{
    if (!file)
        return {};
    if (flags & BASS_UNICODE)
        return WideToUtf8(static_cast<const wchar_t*>(file));
    return static_cast<const char*>(file);
}

} // namespace audio
