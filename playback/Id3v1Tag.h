#pragma once
// The 128-byte ID3v1 block at the end of a file, as the audio library returns it.
#include <array>
#include <optional>
#include <string>
#include <string_view>

enum class Id3v1Field { Title, Artist, Album, Year, Comment };

// The field's bytes up to its first zero, trailing blanks removed, as UTF-8 (a field that is not
// valid UTF-8 is read as Windows-1252). Empty for a null block.
std::string Id3v1Text(const char* block, Id3v1Field field);
// The ID3v1.1 track number, when the block has one.
std::optional<int> Id3v1Track(const char* block);
// The genre byte, when there is a block.
std::optional<int> Id3v1Genre(const char* block);

// The genres 0 to 79 of the ID3v1 list, and the first 20 of them.
extern const std::array<std::string_view, 80> Id3v1GenreNames;
extern const std::array<std::string_view, 20> Id3v1BasicGenreNames;
