#pragma once
// Fixtures for the tag-block tests: short tagged recordings made with ffmpeg, and the key-value
// list read back the way the program's tag lookup reads it.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// One second of a 440 Hz tone encoded by ffmpeg into file, with the given encoder and tag
// arguments placed before the output name. Fails the current test when ffmpeg fails.
void MakeToneFile(const std::filesystem::path& file, const std::vector<std::string>& arguments);

// The items of a key-value list, in order. Fails the current test unless the block is there and
// is a series of non-empty NUL-terminated items ended by an empty one, with nothing after it.
std::vector<std::string> ListItems(const std::optional<std::string>& block);

// The value of the first item whose key is key (letter case ignored) followed by '='; empty when
// there is none, as the program's lookup answers.
std::string FindItem(const std::optional<std::string>& block, const std::string& key);

// Every kind a local file is asked for, the network-only ones included.
extern const unsigned AllTagKinds[11];
