#pragma once
// libmysofa, loaded when the first HRTF set is read rather than with this library: the library
// may be loaded for 3D audio that never gets as far as reading a set.
#include <mysofa.h>

// The library's file, found where the dynamic linker finds the program's own libraries.
inline constexpr const char* MysofaFileName = "libmysofa.so.1";

// The entry points HrtfSet calls, by the names libmysofa exports them under.
struct MysofaApi {
    decltype(&mysofa_open) open = nullptr;
    decltype(&mysofa_close) close = nullptr;
    decltype(&mysofa_s2c) sphericalToCartesian = nullptr;
    decltype(&mysofa_lookup) lookup = nullptr;
};

// Loaded at the first call, from any thread, and kept; null when the library is missing or lacks
// one of the entry points (the reason goes to standard error).
const MysofaApi* Mysofa();
