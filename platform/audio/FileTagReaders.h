#pragma once
// The readers behind ReadFileTagBlock, one per family of tag formats. Each returns nullopt when
// its tag is absent, corrupt or cut short.
#include "platform/audio/TagFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

std::optional<std::string> ReadId3v1Block(const TagFile& file);
std::optional<std::string> ReadId3v2Block(const TagFile& file);
// The length of a well-formed ID3v2 tag at the file's start (header, body and footer), 0 when
// there is none; nullopt when one is there but malformed or longer than the file.
std::optional<std::uint64_t> Id3v2TagLength(const TagFile& file);

std::optional<std::string> ReadVorbisCommentList(const TagFile& file);
std::optional<std::string> ReadTagLibItemList(const TagFile& file, unsigned tagKind);

// The key-value list layout: each item ended by a NUL, the list by one more. An item is cut at
// its first NUL, as every reader of the list would cut it, so a value holding a NUL cannot pass
// its tail off as an item of its own; empty items, which would end the list early, are left out.
// nullopt when no item is left.
std::optional<std::string> JoinKeyValueItems(const std::vector<std::string>& items);
