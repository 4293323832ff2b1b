// The two chapter readers on blocks built byte by byte: Vorbis CHAPTER comments and ID3v2 CHAP
// frames.
#include "playback/Id3Chapters.h"
#include "playback/Id3v2Reader.h"
#include "playback/VorbisChapters.h"
#include "tests/playback/Id3TestTags.h"

#include <gtest/gtest.h>

#include <clocale>

using namespace id3test;
using namespace std::string_literals;

namespace {

struct Expected {
    double start;
    std::wstring title;
};

void ExpectChapters(const std::vector<Chapter>& found, const std::vector<Expected>& expected)
{
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_DOUBLE_EQ(found[i].start, expected[i].start) << i;
        EXPECT_EQ(found[i].title, expected[i].title) << i;
    }
}

TEST(VorbisChapters, NumberedTimesAndNamesInNumberOrder)
{
    const std::string list = "CHAPTER002=00:05:30.5\0CHAPTER001=00:00:00.000\0TITLE=Book\0"
        "CHAPTER001NAME=Intro\0chapter3=90\0CHAPTER000=00:01:00\0CHAPTER004NAME=x\0"
        "CHAPTER010=10:00\0Chapter010name=Ten\0CHAPTER010NAME=Tenth\0CHAPTER=5\0"
        "CHAPTER99999999999=1\0CHAPTER011=nonsense\0\0"s;
    ExpectChapters(ParseVorbisChapters(list), {
        {0, L"Intro"}, {330.5, L""}, {90, L""}, {600, L"Tenth"}});
    EXPECT_TRUE(ParseVorbisChapters("TITLE=Book\0\0"s).empty());
    EXPECT_TRUE(ParseVorbisChapters(""s).empty());
    ExpectChapters(ParseVorbisChapters("CHAPTER001NAME=\xC3\x89t\xC3\xA9\0\0"s), {{0, L"\u00C9t\u00E9"}});
}

// Read the same in every locale: a decimal comma locale must not change a dot time.
TEST(VorbisChapters, TimesInEachFormReadWithoutTheLocale)
{
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
    const struct {
        const char* text;
        double seconds;
    } cases[] = {
        {"01:02:03.25", 3723.25}, {"1:30.5", 90.5}, {"45.75", 45.75}, {" 2:05", 125}, {"+7", 7},
        {"", 0}, {"abc", 0}, {"inf", 0}, {"nan", 0}, {"1:2:x", 62}, {"3:", 3},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ParseChapterTime(c.text), c.seconds) << c.text;
    std::setlocale(LC_NUMERIC, saved.c_str());
}

std::string Title(const std::string& body, int version)
{
    return Frame("TIT2", body, version);
}

TEST(Id3Chapters, ChaptersWithTheirTitlesInStoredOrder)
{
    for (const int version : {3, 4}) {
        SCOPED_TRACE(version);
        const std::string tag = Tag(version, {
            Frame("TIT2", Latin1Text("Book"), version),
            ChapterFrame("ch2", 20000, 30000, Title("\x01\xFF\xFEZ\0w\0\xF6\0\0\0"s, version), version),
            Frame("CTOC", "toc\0\x03\x02" "ch1\0ch2\0"s, version),
            ChapterFrame("ch1", 10500, 20000, Frame("TPE1", "\0x"s, version) + Title("\0D\xE9" "but\0"s, version),
                version),
            ChapterFrame("ch0", 0, 10500, Title("\0"s, version), version),
        });
        ExpectChapters(ParseId3Chapters(tag), {{20, L"Zw\u00F6"}, {10.5, L"D\u00E9but"}, {0, L""}});
    }
}

TEST(Id3Chapters, TitleEncodingsOfChapters)
{
    const struct {
        std::string body;
        std::wstring title;
    } cases[] = {
        {"\x01\xFE\xFF\0B\0E"s, L"BE"},
        {"\x01L\0E\0"s, L"LE"},                 // no mark: little-endian, nothing skipped
        {"\x02\xFE\xFF\0B\0E"s, L"BE"},         // a mark is skipped in encoding 2 too
        {"\x02\0N\0o"s, L"No"},
        {"\x01\xFF\0a\0"s, L"\u00FFa"},      // no mark, though the first byte is FF
        {"\x02\xFF\x08\0A"s, L"\uFF08A"},     // a fullwidth bracket is no mark
        {"\x02\xFF\xFE" "A\0"s, L"A"},        // a little-endian mark is honoured, not only skipped
        {"\x03\xC3\xA9t\xC3\xA9\0"s, L"\u00E9t\u00E9"},
        {"\x01X"s, L""},
        {"\x07text"s, L""},
    };
    for (const auto& c : cases) {
        const auto found = ParseId3Chapters(Tag(4, {ChapterFrame("c", 1000, 2000, Title(c.body, 4), 4)}));
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].title, c.title);
    }
}

// An element id without its end, a body too short for its times and sub-frames that lie about
// their size are read no further than the frame.
TEST(Id3Chapters, DamagedChapterFramesAreSkippedOrLoseTheirTitle)
{
    const std::string good = ChapterFrame("ok", 5000, 6000, Title(Latin1Text("Fine"), 4), 4);
    const std::string noEnd = Frame("CHAP", "no end to this id"s, 4);
    const std::string shortBody = Frame("CHAP", "id\0\0\0\x13\x88"s, 4);
    const std::string lyingSub = ChapterFrame("sub", 7000, 8000, "TIT2" + Synchsafe(500) + "\0\0\0Lie"s, 4);
    ExpectChapters(ParseId3Chapters(Tag(4, {noEnd, shortBody, lyingSub, good})),
        {{7, L""}, {5, L"Fine"}});
    const std::string whole = Tag(4, {good, good});
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        const std::size_t expected = cut == whole.size() ? 2 : cut >= 10 + good.size() ? 1 : 0;
        EXPECT_EQ(ParseId3Chapters(whole.substr(0, cut)).size(), expected) << cut;
    }
}

// A chapter may hold pictures: a compressed chapter frame that inflates to a mebibyte is read.
// Its title is a text frame, cut as a lookup's text is, and the titles of many chapters that
// inflate from small compressed frames end at a million characters; the chapters after them keep
// their times.
TEST(Id3Chapters, LargeChaptersAreReadAndTheirTitlesBounded)
{
    const std::string picture = Frame("APIC", "\0image/png\0\x03\0"s + std::string(1 << 20, '\x89'), 4);
    const std::string body = "big\0"s + BigEndian(1000) + BigEndian(2000) + BigEndian(0xFFFFFFFF) +
        BigEndian(0xFFFFFFFF) + picture + Title(Latin1Text("Cover"), 4);
    const std::string compressedChapter =
        Frame("CHAP", Synchsafe(static_cast<std::uint32_t>(body.size())) + Compressed(body), 4, 0x09);
    ExpectChapters(ParseId3Chapters(Tag(4, {compressedChapter})), {{1, L"Cover"}});

    const std::string longTitle = Latin1Text(std::string(200 << 10, 't'));
    const std::string title = Frame("TIT2",
        Synchsafe(static_cast<std::uint32_t>(longTitle.size())) + Compressed(longTitle), 4, 0x09);
    std::vector<std::string> chapters;
    for (std::uint32_t i = 0; i < 24; ++i)
        chapters.push_back(ChapterFrame("c" + std::to_string(i), i * 1000, i * 1000 + 1000, title, 4));
    const std::vector<Chapter> found = ParseId3Chapters(Tag(4, chapters));
    ASSERT_EQ(found.size(), 24u);
    std::size_t characters = 0;
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_DOUBLE_EQ(found[i].start, static_cast<double>(i)) << i;
        characters += found[i].title.size();
    }
    EXPECT_TRUE(found.front().title == std::wstring(MaxId3v2Text, L't')) << found.front().title.size();
    EXPECT_EQ(found.back().title.size(), 0u);
    EXPECT_LE(characters, (1u << 20) + MaxId3v2Text);
}

// The chapters of one tag inflate at most 4 MiB: after a compressed chapter that takes all of it,
// the next compressed one is skipped and a plain chapter after it is still read.
TEST(Id3Chapters, TheChaptersOfATagInflateNoMoreThanTheirBudget)
{
    const auto compressed = [](const std::string& body) {
        return Frame("CHAP", Synchsafe(static_cast<std::uint32_t>(body.size())) + Compressed(body), 4, 0x09);
    };
    const std::string times = BigEndian(0xFFFFFFFF) + BigEndian(0xFFFFFFFF);
    std::string big = "big\0"s + BigEndian(1000) + BigEndian(2000) + times + Title(Latin1Text("Cover"), 4);
    const std::size_t pictureHeader = 10 + "\0image/png\0\x03\0"s.size();
    big += Frame("APIC", "\0image/png\0\x03\0"s + std::string((4 << 20) - big.size() - pictureHeader, '\x89'), 4);
    ASSERT_EQ(big.size(), 4u << 20);
    const std::string past = "past\0"s + BigEndian(2000) + BigEndian(3000) + times + Title(Latin1Text("Past"), 4);
    const std::string tag =
        Tag(4, {compressed(big), compressed(past), ChapterFrame("plain", 3000, 4000, Title(Latin1Text("Plain"), 4), 4)});
    ExpectChapters(ParseId3Chapters(tag), {{1, L"Cover"}, {3, L"Plain"}});
}

} // namespace
