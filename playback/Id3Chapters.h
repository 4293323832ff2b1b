#pragma once
// Chapter marks written as ID3v2 CHAP frames.
#include "playback/Chapters.h"

#include <string_view>
#include <vector>

// The CHAP frames of the tag in the order they are stored; a chapter without a TIT2 title has an
// empty title (it is announced by its place alone). A title is cut at MaxId3v2Text bytes,
// and once the titles hold a million characters the chapters after them have none.
std::vector<Chapter> ParseId3Chapters(std::string_view tag);
