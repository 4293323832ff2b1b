#pragma once
// Chapter marks written as ID3v2 CHAP frames.
#include "playback/Chapters.h"

#include <string_view>
#include <vector>

// The CHAP frames of the tag in the order they are stored; a chapter without a TIT2 title has an
// empty title, named by its place once the list is sorted.
std::vector<Chapter> ParseId3Chapters(std::string_view tag);
