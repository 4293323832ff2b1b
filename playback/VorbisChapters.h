#pragma once
// Chapter marks written as Vorbis comments: CHAPTERnnn=[[h:]m:]s and CHAPTERnnnNAME=title, keys in
// any letter case, numbers from 1.
#include "playback/Chapters.h"

#include <string_view>
#include <vector>

// The chapters of a key-value list in chapter-number order: every number with a start above 0,
// and chapter 1 whatever its start; a chapter without a name has an empty title (it is announced
// by its place alone).
std::vector<Chapter> ParseVorbisChapters(std::string_view list);

// A chapter time, [[h:]m:]s with a fractional second, read without regard to the locale; 0 when
// it is none of those forms.
double ParseChapterTime(std::string_view text);
