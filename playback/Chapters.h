#pragma once
// The chapters of the open file.
#include <string>
#include <vector>

struct Chapter {
    double start; // seconds
    std::wstring title;
};

// User-interface thread; empty when the open file has no chapters.
extern std::vector<Chapter> ChapterList;

void PreviousChapter();
void NextChapter();
