#pragma once
// The longest path the system accepts, in bytes, without the terminating zero. A text of at most
// this many characters therefore holds every path that can exist, whatever its characters.
#include <climits>
#include <cstddef>

constexpr size_t MaxPathLength = PATH_MAX - 1;
