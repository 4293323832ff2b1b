#include "playback/Chapters.h"

std::vector<Chapter> ChapterList;

void ReadVorbisChapters(std::uint32_t) {}

void ReadId3Chapters(std::uint32_t) {}

void PreviousChapter() {}

void NextChapter() {}
