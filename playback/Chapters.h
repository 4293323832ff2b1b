#pragma once
// The chapters of the open file.
#include <cstdint>
#include <string>
#include <vector>

struct Chapter {
    double start; // seconds
    std::wstring title;
};

// User-interface thread; empty when the open file has no chapters.
extern std::vector<Chapter> ChapterList;

// Called when an item opens, after ChapterList was emptied: the Vorbis chapters of the channel,
// then, when there are none, its ID3v2 chapters.
void ReadVorbisChapters(std::uint32_t channel);
void ReadId3Chapters(std::uint32_t channel);

void PreviousChapter();
void NextChapter();
