#pragma once
// The readers of local files take a path: each input is written to one anonymous in-memory file,
// which /proc names like any regular file.
#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

inline const std::string& FuzzFilePath(const std::uint8_t* data, std::size_t size)
{
    static const int descriptor = memfd_create("fuzz-input", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(descriptor);
    if (ftruncate(descriptor, 0) != 0 || pwrite(descriptor, data, size, 0) != static_cast<ssize_t>(size))
        __builtin_trap();
    return path;
}
