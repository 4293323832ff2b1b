#pragma once
// The chapters of the open file, and the commands that move between them. User-interface thread.
#include <cstdint>
#include <string>
#include <vector>

struct Chapter {
    double start; // seconds
    std::wstring title;
};

// Empty when the open file has no chapters.
extern std::vector<Chapter> ChapterList;

// Called when an item opens, after ChapterList was emptied: the Vorbis chapters of the channel,
// in chapter-number order; then, only when there are none, its ID3v2 chapters, after which the
// list is sorted by start.
void ReadVorbisChapters(std::uint32_t channel);
void ReadId3Chapters(std::uint32_t channel);
// By start, ascending.
void SortChapters();

// Seek to the next chapter starting more than half a second ahead, and say which it is; false
// when there is none or nothing plays.
bool NextChapter();
// Back to the start of the current chapter when more than 3 s of it have played, else to the one
// before (or the item's beginning); false when there are no chapters or nothing plays.
bool PreviousChapter();
