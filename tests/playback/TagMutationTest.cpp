// The ID3v2 and Vorbis chapter readers on thousands of randomly damaged copies of real tags (made
// by mutagen) and built ones: every read stays inside its block (the sanitizer build aborts on
// any read past it), ends, and finds no more chapters than the block names. The libFuzzer targets
// in tests/fuzz run the same readers under coverage guidance.
#include "platform/audio/FileTags.h"
#include "playback/Id3Chapters.h"
#include "playback/Id3v2Reader.h"
#include "playback/TagLists.h"
#include "playback/VorbisChapters.h"
#include "tests/playback/Id3TestTags.h"
#include "tests/playback/TagTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace id3test;
using namespace std::string_literals;

namespace {

constexpr int MutationsPerFixture = 1500;
// A fixed seed makes every run produce the same damaged tags, so a failure can be reproduced.
constexpr std::uint32_t Seed = 20261215;

// Bytes that size fields and markers like to hold.
constexpr unsigned char Interesting[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF, '=', ':', '\0', 'I', 'D', '3'};

// Returns a damaged copy made by one to eight random edits. Each edit overwrites a byte with a
// random or listed value, cuts the string at that point, inserts up to 15 copies of one random
// byte, or writes the large value 7F FF FF FF over up to four bytes.
std::string Mutate(std::string bytes, std::mt19937& random)
{
    // The loop stops once a cut leaves the string empty, because the position range 0 to size-1
    // would have no values.
    const int edits = std::uniform_int_distribution<int>(1, 8)(random);
    for (int i = 0; i < edits && !bytes.empty(); ++i) {
        const std::size_t at = std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(random);
        switch (random() % 5) {
        case 0: bytes[at] = static_cast<char>(random()); break;
        case 1: bytes[at] = static_cast<char>(Interesting[random() % sizeof Interesting]); break;
        case 2: bytes.resize(at); break;
        case 3: bytes.insert(at, std::string(random() % 16, static_cast<char>(random()))); break;
        // Near the end this grows the string: at 8 of 10 bytes, two bytes become four, giving 12.
        default: bytes.replace(at, std::min<std::size_t>(4, bytes.size() - at), "\x7F\xFF\xFF\xFF"s); break;
        }
    }
    return bytes;
}

std::size_t Occurrences(const std::string& bytes, const std::string& what)
{
    std::size_t count = 0;
    // The search restarts one byte after each match, so overlapping matches count: "CHAPCHAP"
    // gives 2.
    for (std::size_t at = bytes.find(what); at != std::string::npos; at = bytes.find(what, at + 1))
        ++count;
    return count;
}

// Looks up frames and decodes the whole block as text for the side effect of reading it; only the
// chapter count is checked.
void ReadId3(const std::string& tag)
{
    for (const char* id : {"TIT2", "TPE1", "COMM", "TRCK"})
        FindId3v2Frame(tag, id);
    DecodeId3Text(tag);
    const std::vector<Chapter> chapters = ParseId3Chapters(tag);
    EXPECT_LE(chapters.size(), Occurrences(tag, "CHAP"));
}

// ParseVorbisChapters runs twice, once to check each start time is finite and once to bound the
// count by the number of '=' bytes.
void ReadVorbis(const std::string& list)
{
    FindKeyValueTag(list, "TITLE");
    for (const Chapter& chapter : ParseVorbisChapters(list))
        EXPECT_TRUE(std::isfinite(chapter.start));
    EXPECT_LE(ParseVorbisChapters(list).size(), Occurrences(list, "="));
}

std::vector<std::string> Id3Fixtures(const TempFolder& folder)
{
    const auto file = folder / "tagged.mp3";
    tagtest::MakeTaggedTone(file, {"-c:a", "libmp3lame", "-id3v2_version", "0"});
    tagtest::RunMutagen(R"(
import sys
from mutagen.id3 import ID3, CHAP, CTOC, CTOCFlags, TIT2, TPE1, COMM
tags = ID3()
tags.add(TIT2(encoding=1, text='\u00c9t\u00e9'))
tags.add(TPE1(encoding=0, text='Ann'))
tags.add(COMM(encoding=1, lang='eng', desc='d', text='Live'))
tags.add(CHAP(element_id='c1', start_time=0, end_time=1000, sub_frames=[TIT2(encoding=1, text='One')]))
tags.add(CTOC(element_id='toc', flags=CTOCFlags.TOP_LEVEL, child_element_ids=['c1'], sub_frames=[]))
tags.save(sys.argv[1], v2_version=3, padding=lambda info: 0)
)", {file.string()});
    const auto block = ReadFileTagBlock(file.string(), FileTagId3v2);
    EXPECT_TRUE(block.has_value());
    const std::string built = Tag(4, {Frame("TIT2", Latin1Text("Kept"), 4),
        ChapterFrame("ch", 5000, 6000, Frame("TIT2", "\x01\xFF\xFEO\0k\0"s, 4), 4)});
    // The view is copied into a string while block is still alive. An unreadable block gives an
    // empty fixture, which the test's assertion rejects.
    const std::string real = block ? std::string(Id3v2BlockView(block->c_str())) : std::string();
    return {real, built};
}

TEST(TagMutation, DamagedId3v2TagsAreReadSafely)
{
    TempFolder folder;
    // One generator is shared by both fixtures, so the second fixture's edits follow from the
    // draws made for the first.
    std::mt19937 random(Seed);
    for (const std::string& fixture : Id3Fixtures(folder)) {
        ASSERT_FALSE(fixture.empty());
        // Every prefix is read, from empty up to the whole fixture, which is size+1 reads.
        for (std::size_t cut = 0; cut <= fixture.size(); ++cut)
            ReadId3(fixture.substr(0, cut));
        for (int i = 0; i < MutationsPerFixture; ++i)
            ReadId3(Mutate(fixture, random));
    }
}

TEST(TagMutation, DamagedVorbisChapterListsAreReadSafely)
{
    std::mt19937 random(Seed);
    const std::string list = "TITLE=Book\0CHAPTER001=00:00:00.000\0CHAPTER001NAME=Intro\0"
        "CHAPTER002=00:05:30.5\0CHAPTER002NAME=\xC3\x89t\xC3\xA9\0chapter3=90\0\0"s;
    for (std::size_t cut = 0; cut <= list.size(); ++cut)
        ReadVorbis(list.substr(0, cut));
    // There is only one Vorbis fixture against two ID3 fixtures, so it gets twice the mutations,
    // 3000 reads in each test.
    for (int i = 0; i < 2 * MutationsPerFixture; ++i)
        ReadVorbis(Mutate(list, random));
}

} // namespace
