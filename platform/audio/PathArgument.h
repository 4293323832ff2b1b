#pragma once
// File names handed to the library: wide text with BASS_UNICODE, else UTF-8.
#include <cstdint>
#include <string>
#include <sys/stat.h>

#include "platform/audio/AudioDevice.h"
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

// 0 for a regular file that holds something; else the error code. Pipes, sockets and devices
// are refused before anything opens them: a pipe's open waits for a writer and its reads for
// data, and a device's reads may never end.
inline std::uint32_t RegularFileError(const std::string& path)
{
    struct stat status {};
    if (path.empty() || stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return BASS_ERROR_FILEOPEN;
    return status.st_size == 0 ? BASS_ERROR_FILEEMPTY : 0;
}

// The checks of a file stream's arguments, before the file is reached; 0 with the path filled,
// else the error code.
inline std::uint32_t FileStreamArguments(bool memory, const void* file, std::uint64_t offset,
    std::uint64_t length, std::uint32_t flags, std::string& path)
{
    if (!DeviceReady())
        return BASS_ERROR_INIT;
    if (memory || offset != 0 || length != 0)
        return BASS_ERROR_NOTAVAIL;
    if (flags & BASS_SAMPLE_8BITS)
        return BASS_ERROR_FORMAT;
    path = PathArgument(file, flags);
    return 0;
}

} // namespace audio
