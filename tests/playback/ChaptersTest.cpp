// Chapters of real files tagged at test time with mutagen: ID3v2 CHAP frames in MP3 files (stored
// out of time order, with a table of contents) and Vorbis CHAPTER comments in Ogg files. The
// chapter commands seek to the starts, measured on the playing stream, and say the chapter.
#include "core/Translation.h"
#include "playback/AudioEngine.h"
#include "playback/Chapters.h"
#include "playback/MediaOpen.h"
#include "playback/Playlist.h"
#include "playback/Transport.h"
#include "platform/audio/AudioLibrary.h"
#include "tests/playback/PlaybackTestSupport.h"
#include "tests/playback/TagTestSupport.h"

#include <gtest/gtest.h>

using namespace tagtest;

namespace {

// Chapters at 0, 10.5 and 20 s. mutagen stores frames in the order of their keys, so the element
// ids run against time and the file holds the last chapter first.
constexpr const char* Id3ChapterWriter = R"(
import sys
from mutagen.id3 import ID3, CHAP, CTOC, CTOCFlags, TIT2
path, version = sys.argv[1], int(sys.argv[2])
encoding = 1 if version == 3 else 3
tags = ID3()
for element, start, end, title in [('c', 0, 10500, 'First'), ('b', 10500, 20000, 'Deuxi\u00e8me'), ('a', 20000, 25000, '')]:
    frames = [TIT2(encoding=encoding, text=[title])] if title else []
    tags.add(CHAP(element_id=element, start_time=start, end_time=end, sub_frames=frames))
tags.add(CTOC(element_id='toc', flags=CTOCFlags.TOP_LEVEL | CTOCFlags.ORDERED, child_element_ids=['c', 'b', 'a'], sub_frames=[]))
tags.save(path, v2_version=version)
)";

constexpr const char* VorbisChapterWriter = R"(
import sys
from mutagen.oggvorbis import OggVorbis
f = OggVorbis(sys.argv[1])
f['CHAPTER001'] = '00:00:00.000'
f['CHAPTER001NAME'] = 'Intro'
f['chapter002'] = '00:00:03.5'
f['CHAPTER003NAME'] = 'No time'
f.save()
)";

class Chapters : public PlayingTest {
protected:
    // From the position, the command's answer and where it left the stream.
    std::pair<std::string, double> Jump(double from, bool (*command)())
    {
        SeekTo(from);
        const std::string spoken = speech_.Hear([&] { EXPECT_TRUE(command()); });
        return {spoken, playbacktest::ActivePosition()};
    }
};

TEST_F(Chapters, Id3ChaptersSortedByStartAndTheCommandsMoveBetweenThem)
{
    for (const int version : {3, 4}) {
        SCOPED_TRACE(version);
        const auto file = folder_ / ("chapters" + std::to_string(version) + ".mp3");
        ASSERT_NO_FATAL_FAILURE(MakeTaggedTone(file, {"-c:a", "libmp3lame", "-id3v2_version", "0"}, 25));
        ASSERT_NO_FATAL_FAILURE(RunMutagen(Id3ChapterWriter, {file.string(), std::to_string(version)}));
        ASSERT_NO_FATAL_FAILURE(OpenPaused(file));
        ASSERT_EQ(ChapterList.size(), 3u);
        EXPECT_EQ(ChapterList[1].title, L"Deuxi\u00E8me");
        EXPECT_EQ(ChapterList[2].title, L""); // untitled: announced by its place alone

        const struct {
            double from;
            bool (*command)();
            const char* spoken;
            double to;
        } moves[] = {
            {10.2, NextChapter, "Chapter 3", 20},                     // 10.5 lies within half a second
            {0, NextChapter, "Chapter 2: Deuxi\xC3\xA8me", 10.5},
            {10.2, PreviousChapter, "Chapter 1: First", 0},           // more than 3 s into chapter 1
            {12, PreviousChapter, "Chapter 1: First", 0},             // early in chapter 2: the one before
            {15, PreviousChapter, "Chapter 2: Deuxi\xC3\xA8me", 10.5},
            {1, PreviousChapter, "Beginning", 0},
        };
        for (const auto& move : moves) {
            SCOPED_TRACE(move.from);
            const auto [spoken, position] = Jump(move.from, move.command);
            EXPECT_EQ(spoken, move.spoken);
            EXPECT_NEAR(position, move.to, 0.05);
        }
        SeekTo(22);
        EXPECT_FALSE(NextChapter());
    }
}

TEST_F(Chapters, VorbisChaptersInNumberOrderSpokenInFrench)
{
    const auto file = folder_ / "book.ogg";
    ASSERT_NO_FATAL_FAILURE(MakeTaggedTone(file, {"-c:a", "libvorbis"}, 6));
    ASSERT_NO_FATAL_FAILURE(RunMutagen(VorbisChapterWriter, {file.string()}));
    ASSERT_NO_FATAL_FAILURE(OpenPaused(file));
    ASSERT_EQ(ChapterList.size(), 2u);
    SetLanguage("fr");
    const auto [spoken, position] = Jump(0.5, NextChapter);
    EXPECT_EQ(spoken, "Chapitre 2"); // untitled: once, in the listener's language
    EXPECT_NEAR(position, 3.5, 0.05);
    EXPECT_EQ(Jump(4, PreviousChapter).first, "Chapitre 1: Intro");
    EXPECT_EQ(Jump(1, PreviousChapter).first, "D\xC3\xA9" "but");
    SetLanguage("en");
}

// The list is emptied at every open: a file without chapters answers nothing and stays put.
TEST_F(Chapters, AFileWithoutChaptersDoesNothing)
{
    const auto tagged = folder_ / "book.ogg";
    ASSERT_NO_FATAL_FAILURE(MakeTaggedTone(tagged, {"-c:a", "libvorbis"}, 6));
    ASSERT_NO_FATAL_FAILURE(RunMutagen(VorbisChapterWriter, {tagged.string()}));
    ASSERT_NO_FATAL_FAILURE(OpenPaused(tagged));
    ASSERT_FALSE(ChapterList.empty());
    const auto plain = folder_ / "plain.flac";
    ASSERT_NO_FATAL_FAILURE(MakeTaggedTone(plain, {"-c:a", "flac"}, 6));
    ASSERT_NO_FATAL_FAILURE(OpenPaused(plain));
    EXPECT_TRUE(ChapterList.empty());
    SeekTo(2);
    EXPECT_FALSE(NextChapter());
    EXPECT_FALSE(PreviousChapter());
    EXPECT_NEAR(playbacktest::ActivePosition(), 2, 0.05);
}

} // namespace
