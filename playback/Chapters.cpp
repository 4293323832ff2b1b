#include "playback/Chapters.h"

std::vector<Chapter> ChapterList;

void PreviousChapter() {}

void NextChapter() {}
