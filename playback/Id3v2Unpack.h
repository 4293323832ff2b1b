#pragma once
// What an ID3v2 writer may do to a tag or a frame before storing it, undone: unsynchronisation
// (a zero byte after every 0xFF that a player could take for the start of an MPEG frame) and zlib
// compression. Pure functions, safe on any thread.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The bytes with the zero that unsynchronisation put after each 0xFF taken out again.
std::string WithoutUnsynchronisation(std::string_view bytes);

// The zlib stream at the start of the bytes, inflated; nullopt when it is damaged, cut short or
// would inflate to more than limit bytes. Bytes after the stream's end are ignored. produced: the
// bytes inflated, whether they are returned or not (at most limit + 1), what the work cost.
std::optional<std::string> InflateZlib(std::string_view compressed, std::size_t limit, std::size_t& produced);
