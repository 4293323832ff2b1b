/*
 * Holds ChapterList for the open item and moves playback between its entries. The readers append
 * to the list, and NextChapter and PreviousChapter rely on it being ordered by start when they
 * compare it with the playback position. Both then seek and announce the chosen chapter through
 * GoToChapter.
 */
#include "playback/Chapters.h"

#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "platform/audio/AudioLibrary.h"
#include "playback/Id3Chapters.h"
#include "playback/Id3v2Reader.h"
#include "playback/MediaOpen.h"
#include "playback/TagLists.h"
#include "playback/Transport.h"
#include "playback/VorbisChapters.h"

#include <algorithm>

std::vector<Chapter> ChapterList;

namespace {

// Seconds. A chapter starting within this much after the position is passed over, so pressing Next
// right after a seek does not land on the same chapter: at 60.2 s, a chapter at 60.5 is skipped.
constexpr double NextChapterMargin = 0.5;
constexpr double RestartChapterAfter = 3;

// index is 0-based; the user hears the place counted from 1. An untitled chapter is announced
// by its place alone, in the listener's language.
void SpeakChapter(std::size_t index)
{
    std::wstring text = Translate("Chapter ") + std::to_wstring(index + 1);
    if (!ChapterList[index].title.empty())
        text += L": " + ChapterList[index].title;
    SpeakWide(text, true);
}

void GoToChapter(std::size_t index)
{
    SeekTo(ChapterList[index].start);
    SpeakChapter(index);
}

} // namespace

void ReadVorbisChapters(std::uint32_t channel)
{
    // Vorbis chapters are appended in the order the parser returns them, without sorting.
    const std::vector<Chapter> found = ParseVorbisChapters(KeyValueListView(BASS_ChannelGetTags(channel, BASS_TAG_OGG)));
    ChapterList.insert(ChapterList.end(), found.begin(), found.end());
}

void ReadId3Chapters(std::uint32_t channel)
{
    const std::string_view tag = Id3v2BlockView(BASS_ChannelGetTags(channel, BASS_TAG_ID3V2));
    const std::vector<Chapter> found = ParseId3Chapters(tag);
    ChapterList.insert(ChapterList.end(), found.begin(), found.end());
    // The whole list is sorted, so any chapters already present are merged with the ID3 ones by
    // start.
    SortChapters();
}

void SortChapters()
{
    std::sort(ChapterList.begin(), ChapterList.end(),
        [](const Chapter& a, const Chapter& b) { return a.start < b.start; });
}

bool NextChapter()
{
    if (ChapterList.empty() || PlaybackStream == 0)
        return false;
    const double position = GetPlaybackPosition();
    for (std::size_t i = 0; i < ChapterList.size(); ++i) {
        if (ChapterList[i].start > position + NextChapterMargin) {
            GoToChapter(i);
            return true;
        }
    }
    return false;
}

bool PreviousChapter()
{
    if (ChapterList.empty() || PlaybackStream == 0)
        return false;
    const double position = GetPlaybackPosition();
    std::size_t passed = 0;
    // Counts the chapters starting at or before the position; this scan gives the current chapter
    // only on a list sorted by start.
    while (passed < ChapterList.size() && ChapterList[passed].start <= position)
        ++passed;
    // The position is before the first chapter, so the item's beginning is sought without any
    // announcement.
    if (passed == 0) {
        SeekTo(0);
        return true;
    }
    const std::size_t current = passed - 1;
    // Example: with chapters at 0 and 100 s and the position at 102 s, passed is 2 and current is
    // 1. Only 2 s have played, so the jump goes to chapter 0; at 110 s chapter 1 would restart
    // instead.
    if (position - ChapterList[current].start > RestartChapterAfter)
        GoToChapter(current);
    else if (current > 0)
        GoToChapter(current - 1);
    else {
        // The first chapter is within its opening seconds and there is none before it, so the
        // item's start is sought and announced.
        SeekTo(0);
        Speak(TranslateUtf8("Beginning"), true);
    }
    return true;
}
