// The tag block readers on blocks built byte by byte: ID3v2 frames and their text encodings,
// ID3v1 fields, key-value lists, response headers and radio stream titles.
#include "playback/Id3v1Tag.h"
#include "playback/Id3v2Reader.h"
#include "playback/TagLists.h"
#include "tests/playback/Id3TestTags.h"

#include <gtest/gtest.h>

using namespace id3test;
using namespace std::string_literals;

namespace {

struct TextCase {
    const char* what;
    std::string body;
    std::string expected; // UTF-8
};

TEST(Id3v2Text, EachEncodingDecodesToUtf8)
{
    const TextCase cases[] = {
        {"Latin-1 keeps accented letters", "\0Caf\xE9"s, "Caf\xC3\xA9"},
        {"Latin-1, two values", "\0first\0second\0"s, "first / second"},
        // Writers put Windows-1252 quotes, ligatures and the euro sign in Latin-1 text; the five
        // bytes without a character stay controls, which outside text loses.
        {"Latin-1 read as Windows-1252", "\0Don\x92t C\x9cur 5\x80 \x81"s,
            "Don\xE2\x80\x99t C\xC5\x93ur 5\xE2\x82\xAC \xC2\x81"},
        {"UTF-8, two artists as version 4 writes them", "\x03" "Ann\0Bob"s, "Ann / Bob"},
        {"UTF-16, each value with its mark", "\x01\xFF\xFE" "A\0\0\0\xFE\xFF\0B\0\0"s, "A / B"},
        {"UTF-16, a second value without a mark keeps the order", "\x01\xFE\xFF\0A\0\0\0B"s, "A / B"},
        {"UTF-16 big-endian, two values", "\x02\0A\0\0\0B"s, "A / B"},
        {"UTF-16 without a mark is little-endian and loses nothing", "\x01\xFF\0a\0"s, "\xC3\xBF" "a"},
        {"UTF-16, little-endian mark", "\x01\xFF\xFEH\0i\0\0\0"s, "Hi"},
        {"UTF-16, big-endian mark", "\x01\xFE\xFF\0H\0i"s, "Hi"},
        {"UTF-16, a pair of surrogates", "\x01\xFF\xFE\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80"},
        {"UTF-16, a lone surrogate", "\x01\xFF\xFE\x3D\xD8" "A\0"s, "\xEF\xBF\xBD" "A"},
        {"UTF-16, an odd last byte", "\x01\xFF\xFEH\0i"s, "H"},
        {"UTF-16 without room for its mark", "\x01\xFF"s, ""},
        {"UTF-16 big-endian without mark", "\x02\0\xE9\0t\0\xE9"s, "\xC3\xA9t\xC3\xA9"},
        {"UTF-8, trailing zeros dropped", "\x03\xC3\xA9t\xC3\xA9\0\0"s, "\xC3\xA9t\xC3\xA9"},
        {"an unknown encoding", "\x04text"s, ""},
        {"only the encoding byte", "\0"s, ""},
        {"nothing at all", ""s, ""},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(DecodeId3Text(c.body), c.expected) << c.what;
}

// 200 bytes differ as synchsafe and plain sizes, so each version must use its own.
TEST(Id3v2Frames, EachVersionSizesItsFramesAndSkipsItsExtendedHeader)
{
    const std::string longTitle(199, 'x');
    const std::string extended = "\x01\x00"s; // size field counted differently by version
    const std::string v4Extended = "\x01\x10\x00\x00"s;
    for (const int version : {3, 4}) {
        SCOPED_TRACE(version);
        const std::vector<std::string> frames = {Frame("TIT2", Latin1Text(longTitle), version),
            Frame("TPE1", Latin1Text("Ann"), version)};
        EXPECT_EQ(FindId3v2Frame(Tag(version, frames), "TPE1"), "Ann");
        EXPECT_EQ(FindId3v2Frame(Tag(version, frames), "TIT2"), longTitle);
        const std::string& ext = version >= 4 ? v4Extended : extended;
        EXPECT_EQ(FindId3v2Frame(Tag(version, frames, &ext), "TPE1"), "Ann");
    }
}

// iTunes wrote version 4 frame sizes as plain numbers: a synchsafe reading that leads into the
// middle of a frame gives way to the plain one when that leads to a frame, the padding or the
// end; where both lead to a frame, the synchsafe one stands.
TEST(Id3v2Frames, Version4SizesWrittenAsPlainNumbersAreRecognised)
{
    const std::string longTitle(199, 'x'); // 200 bytes: 0xC8 plain, 0x48 as synchsafe
    const std::string plainSized = Tag(4, {Frame("TIT2", Latin1Text(longTitle), 3), Frame("TPE1", Latin1Text("Ann"), 3)});
    EXPECT_EQ(FindId3v2Frame(plainSized, "TPE1"), "Ann");
    EXPECT_EQ(FindId3v2Frame(plainSized, "TIT2"), longTitle);
    const std::string beforePadding = Tag(4, {Frame("TIT2", Latin1Text(longTitle), 3), std::string(64, '\0')});
    EXPECT_EQ(FindId3v2Frame(beforePadding, "TIT2"), longTitle);

    // 128 bytes: synchsafe 00 00 01 00, which read plainly is 256 and also lands on a frame.
    const std::string first = Frame("TIT2", Latin1Text(std::string(127, 'x')), 4);
    std::string second = Frame("TPE1", Latin1Text("Ann") + std::string(114, '\0'), 4);
    ASSERT_EQ(first.size() + second.size(), 10u + 256u);
    const std::string both = Tag(4, {first, second, Frame("TALB", Latin1Text("Far Lines"), 4)});
    EXPECT_EQ(FindId3v2Frame(both, "TPE1"), "Ann");
    EXPECT_EQ(FindId3v2Frame(both, "TALB"), "Far Lines");

    // Plain 272, synchsafe 144: where the comment holds "2009", which reads as a frame id. Only
    // the plain reading walks the whole tag.
    const std::string comment = "\0eng\0"s + std::string(139, 'c') + "2009" + std::string(124, 'x');
    ASSERT_EQ(comment.size(), 272u);
    const std::string year = Tag(4, {Frame("COMM", comment, 3), Frame("TIT2", Latin1Text("Kept"), 3)});
    EXPECT_EQ(FindId3v2Frame(year, "TIT2"), "Kept");
    EXPECT_EQ(FindId3v2Frame(year, "COMM"), comment.substr(5));
}

struct UnpackCase {
    const char* what;
    std::string tag;
    std::string title;  // TIT2
    std::string artist; // TPE1
};

// What writers do to frames, undone: unsynchronisation (of the whole version 3 tag, of a version
// 4 frame, of every frame by the version 4 header's flag), compression, the group, encryption and
// data-length bytes before the data; frames that cannot be read are skipped, the others still
// found, and a frame repeated with other text adds a value.
TEST(Id3v2Frames, WhatWritersDidToFramesIsUndone)
{
    // FF FE, then U+00FF: unsynchronisation puts a zero after both FF bytes.
    const std::string title = "\x01\xFF\xFE\xFF\0 \0O\0k\0"s;
    const std::string expectedTitle = "\xC3\xBF Ok";
    const std::string artist = Latin1Text("Ann \xFF");
    const std::string expectedArtist = "Ann \xC3\xBF";
    const auto size = [](const std::string& text) { return static_cast<std::uint32_t>(text.size()); };
    std::string headerFlag = Tag(4, {Frame("TIT2", Unsynchronised(title), 4), Frame("TPE1", Unsynchronised(artist), 4)});
    headerFlag[5] = '\x80';
    const std::string notZlib = "not zlib data";
    const std::string cut = Compressed(title).substr(0, Compressed(title).size() - 4);
    const std::string huge = '\0' + std::string(17 << 20, 'x');
    const UnpackCase cases[] = {
        {"version 3, the whole tag unsynchronised", UnsynchronisedTag({Frame("TIT2", title, 3), Frame("TPE1", artist, 3)}),
            expectedTitle, expectedArtist},
        {"version 4, each frame unsynchronised",
            Tag(4, {Frame("TIT2", Unsynchronised(title), 4, 0x02), Frame("TPE1", Unsynchronised(artist), 4, 0x02)}),
            expectedTitle, expectedArtist},
        {"version 4, every frame by the header's flag", headerFlag, expectedTitle, expectedArtist},
        {"version 4, unsynchronised with its data length",
            Tag(4, {Frame("TIT2", Synchsafe(size(title)) + Unsynchronised(title), 4, 0x03)}), expectedTitle, ""},
        {"version 4, a data length alone", Tag(4, {Frame("TPE1", Synchsafe(7) + Latin1Text("A test"), 4, 0x01)}), "",
            "A test"},
        {"version 3, compressed", Tag(3, {Frame("TIT2", BigEndian(size(title)) + Compressed(title), 3, '\x80'),
            Frame("TPE1", artist, 3)}), expectedTitle, expectedArtist},
        {"version 4, compressed with its data length",
            Tag(4, {Frame("TIT2", Synchsafe(size(title)) + Compressed(title), 4, 0x09)}), expectedTitle, ""},
        {"version 4, compressed without its data length, as older taggers wrote it",
            Tag(4, {Frame("TIT2", Compressed(title), 4, 0x08), Frame("TPE1", artist, 4)}), expectedTitle, expectedArtist},
        {"version 4, compressed and unsynchronised",
            Tag(4, {Frame("TIT2", Unsynchronised(Synchsafe(size(title)) + Compressed(title)), 4, 0x0B)}), expectedTitle, ""},
        {"grouped frames", Tag(3, {Frame("TIT2", "\x81" + title, 3, 0x20)}), expectedTitle, ""},
        {"version 4, grouped with a data length",
            Tag(4, {Frame("TPE1", "\x81" + Synchsafe(size(artist)) + artist, 4, 0x41)}), "", expectedArtist},
        {"encrypted frames are skipped",
            Tag(3, {Frame("TIT2", BigEndian(size(title)) + "\x80" + title, 3, '\xC0'), Frame("TPE1", artist, 3)}), "",
            expectedArtist},
        {"damaged compressed data", Tag(3, {Frame("TIT2", BigEndian(9) + notZlib, 3, '\x80'), Frame("TPE1", artist, 3)}),
            "", expectedArtist},
        {"compressed data cut short", Tag(4, {Frame("TIT2", Synchsafe(size(title)) + cut, 4, 0x09), Frame("TPE1", artist, 4)}),
            "", expectedArtist},
        {"a compressed frame too large to inflate",
            Tag(3, {Frame("TIT2", BigEndian(size(huge)) + Compressed(huge), 3, '\x80'), Frame("TPE1", artist, 3)}), "",
            expectedArtist},
        {"compressed without room for its size", Tag(3, {Frame("TIT2", "\0\0"s, 3, '\x80'), Frame("TPE1", artist, 3)}),
            "", expectedArtist},
        {"a frame repeated with other text", Tag(3, {Frame("TPE1", Latin1Text("Ann"), 3), Frame("TIT2", title, 3),
            Frame("TPE1", Latin1Text("Bob"), 3), Frame("TPE1", Latin1Text("Ann"), 3)}), expectedTitle, "Ann / Bob"},
    };
    for (const UnpackCase& c : cases) {
        EXPECT_EQ(FindId3v2Frame(c.tag, "TIT2"), c.title) << c.what;
        EXPECT_EQ(FindId3v2Frame(c.tag, "TPE1"), c.artist) << c.what;
    }
}

std::string Repeated(const std::string& unit, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += unit;
    return out;
}

// A hostile tag of many frames that each inflate to a lot of text gives no more than a lookup
// may: the walk ends there, and the text is cut before a character that would not fit. A text
// frame that would inflate past its bound, far below what other frames may, is skipped.
TEST(Id3v2Frames, NoLookupGivesMoreTextThanATagMayHold)
{
    std::vector<std::string> repeated;
    std::string joined;
    for (int i = 0; i < 100; ++i) {
        const std::string text = std::to_string(i) + std::string(16 << 10, static_cast<char>('a' + i % 26));
        repeated.push_back(Frame("TIT2", BigEndian(static_cast<std::uint32_t>(text.size() + 1)) +
            Compressed(Latin1Text(text)), 3, '\x80'));
        joined += (joined.empty() ? "" : " / ") + text;
    }
    repeated.push_back(Frame("TPE1", Latin1Text("Ann"), 3));
    const std::string inflatesFar = Latin1Text(std::string(1 << 20, 'x'));
    const std::string longComment = "\0eng\0"s + std::string(MaxId3v2Text + 10, 'c');
    const struct {
        const char* what;
        std::string tag;
        const char* id;
        std::string expected;
    } cases[] = {
        {"a hundred compressed frames of other text", Tag(3, repeated), "TIT2", joined.substr(0, MaxId3v2Text)},
        {"the frame after them", Tag(3, repeated), "TPE1", "Ann"},
        {"a long Latin-1 title, cut before an accented letter",
            Tag(3, {Frame("TIT2", Latin1Text("x" + std::string(40000, '\xE9')), 3)}), "TIT2",
            "x" + Repeated("\xC3\xA9", 32767)},
        {"a compressed title that inflates to a mebibyte",
            Tag(4, {Frame("TIT2", Synchsafe(static_cast<std::uint32_t>(inflatesFar.size())) + Compressed(inflatesFar),
                4, 0x09)}), "TIT2", ""},
        {"a long comment", Tag(3, {Frame("COMM", longComment, 3)}), "COMM", std::string(MaxId3v2Text, 'c')},
    };
    for (const auto& c : cases) {
        const std::string found = FindId3v2Frame(c.tag, c.id);
        EXPECT_EQ(found.size(), c.expected.size()) << c.what;
        EXPECT_TRUE(found == c.expected) << c.what;
    }
}

// A version 3 frame compressed, with the inflated size before the data.
std::string CompressedFrame(const std::string& id, const std::string& body)
{
    return Frame(id, BigEndian(static_cast<std::uint32_t>(body.size())) + Compressed(body), 3, '\x80');
}

// One lookup inflates at most a mebibyte of text in at most 1024 frames: in a tag just over
// either, the compressed frame past it is skipped and the plain frames after it are still read.
// What was inflated is counted by the reading's own budget.
TEST(Id3v2Frames, OneLookupInflatesNoMoreThanItsBudget)
{
    constexpr std::size_t Mebibyte = 1 << 20;
    std::vector<std::string> overBytes;
    std::string bytesText;
    for (int i = 1; i <= 4; ++i) {
        // Each inflates to the most a text frame may: a quarter of a mebibyte, zeros after the text.
        const std::string text = "Kept " + std::to_string(i);
        std::string body = Latin1Text(text);
        body.resize(Mebibyte / 4, '\0');
        overBytes.push_back(CompressedFrame("TIT2", body));
        bytesText += text + " / ";
    }
    overBytes.push_back(CompressedFrame("TIT2", Latin1Text("Past the bytes")));
    std::vector<std::string> overFrames;
    std::string framesText;
    std::size_t framesInflated = 0;
    for (int i = 1; i <= 1024; ++i) {
        const std::string body = Latin1Text(std::to_string(i));
        overFrames.push_back(CompressedFrame("TIT2", body));
        framesText += std::to_string(i) + " / ";
        framesInflated += body.size();
    }
    overFrames.push_back(CompressedFrame("TIT2", Latin1Text("Past the frames")));
    const struct {
        const char* what;
        std::vector<std::string> frames;
        std::string title;
        std::size_t inflated;
    } cases[] = {
        {"a mebibyte and a few bytes", overBytes, bytesText + "Plain", Mebibyte},
        {"1025 compressed frames", overFrames, framesText + "Plain", framesInflated},
    };
    for (const auto& c : cases) {
        std::vector<std::string> frames = c.frames;
        frames.push_back(Frame("TIT2", Latin1Text("Plain"), 3));
        frames.push_back(Frame("TPE1", Latin1Text("Ann"), 3));
        const std::string tag = Tag(3, frames);
        EXPECT_EQ(FindId3v2Frame(tag, "TIT2"), c.title) << c.what;
        EXPECT_EQ(FindId3v2Frame(tag, "TPE1"), "Ann") << c.what;
        Id3v2InflateBudget budget = Id3v2ReadingBudget("TIT2");
        const std::size_t before = budget.bytes;
        ForEachId3v2Frame(tag, "TIT2", budget, [](const Id3v2Frame&) { return true; });
        EXPECT_EQ(before - budget.bytes, c.inflated) << c.what;
    }
}

TEST(Id3v2Frames, ValuesComeAsWrittenAndCommentsGiveTheirText)
{
    const std::string tag = Tag(3, {
        Frame("TCON", Latin1Text("(17)"), 3),
        Frame("TRCK", Latin1Text("3/12"), 3),
        Frame("COMM", "\0eng\0Live take"s, 3),
        Frame("TIT2", "\x01\xFF\xFEN\0o\0\0\0"s, 3),
    });
    EXPECT_EQ(FindId3v2Frame(tag, "TCON"), "(17)");
    EXPECT_EQ(FindId3v2Frame(tag, "TRCK"), "3/12");
    // A track number is one: a second TRCK frame (of another tagger) adds no value.
    EXPECT_EQ(FindId3v2Frame(Tag(3, {Frame("TRCK", Latin1Text("1"), 3), Frame("TRCK", Latin1Text("2"), 3)}), "TRCK"), "1");
    EXPECT_EQ(FindId3v2Frame(tag, "COMM"), "Live take");
    EXPECT_EQ(FindId3v2Frame(tag, "TIT2"), "No");
    EXPECT_EQ(FindId3v2Frame(tag, "tit2"), ""); // ids are exact
    EXPECT_EQ(FindId3v2Frame(tag, "TALB"), "");

    const TextCase comments[] = {
        {"UTF-16 with a description", "\x01" "eng\xFF\xFE" "d\0\0\0\xFF\xFE" "o\0k\0"s, "ok"},
        {"a description without its end", "\x03" "engnever ends"s, ""},
        {"a body shorter than its language", "\0en"s, ""},
    };
    for (const TextCase& c : comments)
        EXPECT_EQ(FindId3v2Frame(Tag(3, {Frame("COMM", c.body, 3)}), "COMM"), c.expected) << c.what;
}

// A damaged tag gives what lies before the damage: frames that claim more than remains, a
// declared size past the block, a zero size, a zero id and an extended header past the end.
TEST(Id3v2Frames, DamageEndsTheWalkWithoutReadingPastIt)
{
    const std::string title = Frame("TIT2", Latin1Text("Kept"), 4);
    std::string lying = title + "TPE1" + Synchsafe(0x0FFFFFFF) + "\0\0Ann"s;
    EXPECT_EQ(FindId3v2Frame(Tag(4, {lying}), "TIT2"), "Kept");
    EXPECT_EQ(FindId3v2Frame(Tag(4, {lying}), "TPE1"), "");
    std::string plainHuge = Tag(3, {"TPE1" + BigEndian(0xFFFFFFF0) + "\0\0Ann"s});
    EXPECT_EQ(FindId3v2Frame(plainHuge, "TPE1"), "");

    const std::string whole = Tag(4, {title, Frame("TPE1", Latin1Text("Ann"), 4)});
    EXPECT_EQ(FindId3v2Frame(whole.substr(0, whole.size() - 1), "TPE1"), "");
    EXPECT_EQ(FindId3v2Frame(whole.substr(0, whole.size() - 1), "TIT2"), "Kept");
    EXPECT_EQ(FindId3v2Frame(Tag(4, {"TIT2" + Synchsafe(0) + "\0\0"s, title}), "TIT2"), "Kept"); // empty: skipped
    EXPECT_EQ(FindId3v2Frame(Tag(4, {std::string(10, '\0'), title}), "TIT2"), "");
    const std::string farExtended = "\x7F\x7F\x7F\x7F"s;
    std::string extendedPastEnd = Tag(4, {title});
    extendedPastEnd[5] = 0x40;
    extendedPastEnd.replace(10, 4, farExtended);
    EXPECT_EQ(FindId3v2Frame(extendedPastEnd, "TIT2"), "");
    EXPECT_EQ(FindId3v2Frame("ID3\x04"s, "TIT2"), "");
    EXPECT_EQ(FindId3v2Frame("not a tag at all"s, "TIT2"), "");

    // Cut at every length, the frames wholly inside the cut are still found.
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        const std::string part = whole.substr(0, cut);
        EXPECT_EQ(FindId3v2Frame(part, "TIT2"), cut >= 10 + title.size() ? "Kept" : "") << cut;
        EXPECT_EQ(FindId3v2Frame(part, "TPE1"), cut == whole.size() ? "Ann" : "") << cut;
    }
}

// Version 2 frames: a three-letter id and a three-byte size.
std::string OldFrame(const std::string& id, const std::string& body)
{
    const auto size = static_cast<std::uint32_t>(body.size());
    return id + static_cast<char>(size >> 16) + static_cast<char>(size >> 8) + static_cast<char>(size) + body;
}

TEST(Id3v2Frames, Version2FramesAnswerToTheirLaterNames)
{
    const std::string tag = Tag(2, {OldFrame("TT2", Latin1Text("Old Song")), OldFrame("TP1", Latin1Text("Ann")),
        OldFrame("TAL", Latin1Text("Far Lines")), OldFrame("TYE", Latin1Text("1998")), OldFrame("TRK", Latin1Text("4")),
        OldFrame("TCO", Latin1Text("Jazz")), OldFrame("COM", "\0eng\0Live take"s)});
    const std::pair<const char*, const char*> expected[] = {{"TIT2", "Old Song"}, {"TPE1", "Ann"},
        {"TALB", "Far Lines"}, {"TYER", "1998"}, {"TRCK", "4"}, {"TCON", "Jazz"}, {"COMM", "Live take"}};
    for (const auto& [id, value] : expected)
        EXPECT_EQ(FindId3v2Frame(tag, id), value) << id;
    EXPECT_EQ(FindId3v2Frame(Tag(2, {OldFrame("TT2", Latin1Text("Cut"))}).substr(0, 19), "TIT2"), "");
}

// Some taggers set the extended-header flag and write the frames straight after the header.
TEST(Id3v2Frames, AnExtendedHeaderFlagWithoutTheHeaderStillGivesTheFrames)
{
    for (const int version : {3, 4}) {
        std::string tag = Tag(version, {Frame("TIT2", Latin1Text("Kept"), version)});
        tag[5] = 0x40;
        EXPECT_EQ(FindId3v2Frame(tag, "TIT2"), "Kept") << version;
    }
}

// iTunes writes its volume data and CD numbers as comments with descriptions, often first.
TEST(Id3v2Frames, TheCommentIsTheOneWithoutADescription)
{
    const std::string norm = Frame("COMM", "\0eng" "iTunNORM\0 00000A1B 00000C2D"s, 3);
    const std::string cddb = Frame("COMM", "\0eng" "iTunes_CDDB_TrackNumber\0" "7"s, 3);
    const std::string described = Frame("COMM", "\0eng" "Note\0Described"s, 3);
    const std::string plain = Frame("COMM", "\x01" "eng\xFF\xFE\0\0\xFF\xFEL\0i\0v\0e\0"s, 3);
    EXPECT_EQ(FindId3v2Frame(Tag(3, {norm, cddb, described, plain}), "COMM"), "Live");
    EXPECT_EQ(FindId3v2Frame(Tag(3, {norm, cddb, described}), "COMM"), "Described");
    EXPECT_EQ(FindId3v2Frame(Tag(3, {norm, cddb}), "COMM"), "");
}

std::string Id3v1Block(const std::string& title, const std::string& artist, char trackMarker, char track, char genre)
{
    std::string block = "TAG" + title;
    block.resize(33, '\0');
    block += artist;
    block.resize(63, ' ');
    block += "Far Lines";
    block.resize(93, '\0');
    block += "2021Live take";
    block.resize(125, '\0');
    return block + trackMarker + track + genre;
}

TEST(Id3v1Fields, FieldsLoseTheirPaddingAndLatin1IsConverted)
{
    const std::string block = Id3v1Block("Night Train   ", "Caf\xE9", '\0', 7, 17);
    EXPECT_EQ(Id3v1Text(block.c_str(), Id3v1Field::Title), "Night Train");
    EXPECT_EQ(Id3v1Text(block.c_str(), Id3v1Field::Artist), "Caf\xC3\xA9");
    EXPECT_EQ(Id3v1Text(block.c_str(), Id3v1Field::Album), "Far Lines");
    EXPECT_EQ(Id3v1Text(block.c_str(), Id3v1Field::Year), "2021");
    EXPECT_EQ(Id3v1Text(block.c_str(), Id3v1Field::Comment), "Live take");
    EXPECT_EQ(Id3v1Track(block.c_str()), 7);
    EXPECT_EQ(Id3v1Genre(block.c_str()), 17);
    EXPECT_EQ(Id3v1Text(Id3v1Block("Caf\xC3\xA9", "", 0, 0, 0).c_str(), Id3v1Field::Title), "Caf\xC3\xA9");
    EXPECT_EQ(Id3v1Text(Id3v1Block("Don\x92t", "", 0, 0, 0).c_str(), Id3v1Field::Title), "Don\xE2\x80\x99t");
    EXPECT_EQ(Id3v1Track(Id3v1Block("", "", 'x', 7, 0).c_str()), std::nullopt); // ID3v1.0 comment
    EXPECT_EQ(Id3v1Track(Id3v1Block("", "", 0, 0, 0).c_str()), std::nullopt);
    EXPECT_EQ(Id3v1Genre(nullptr), std::nullopt);
    EXPECT_EQ(Id3v1Text(nullptr, Id3v1Field::Title), "");
    EXPECT_EQ(Id3v1GenreNames[40], "AlternRock");
    EXPECT_EQ(Id3v1GenreNames[52], "Electronic");
    EXPECT_EQ(Id3v1GenreNames[67], "Psychadelic");
    EXPECT_EQ(Id3v1GenreNames[78], "Rock & Roll");
    EXPECT_EQ(Id3v1GenreNames[79], "Hard Rock");
    EXPECT_EQ(Id3v1BasicGenreNames[19], "Industrial");
}

TEST(KeyValueLists, KeysMatchInAnyCaseUpToTheirEquals)
{
    const std::string list = "title=Night Train\0ARTISTS=Many\0Artist=Ann\0ARTIST=Later\0\0AFTER=end\0\0"s;
    EXPECT_EQ(KeyValueListView(list.c_str()).size(), list.find("\0\0"s) + 1);
    const std::string_view view = KeyValueListView(list.c_str());
    EXPECT_EQ(FindKeyValueTag(view, "TITLE"), "Night Train");
    EXPECT_EQ(FindKeyValueTag(view, "artist"), "Ann");
    EXPECT_EQ(FindKeyValueTag(view, "AFTER"), ""); // past the list's end
    EXPECT_EQ(FindKeyValueTag(view, "ALBUM"), "");
    EXPECT_EQ(FindKeyValueTag("TITLE=cut short"s, "TITLE"), "cut short");
    EXPECT_EQ(KeyValueListView(nullptr).size(), 0u);
}

TEST(ResponseHeaders, ValuesAfterTheColonAndSpacesUpToTheLineEnd)
{
    const std::string headers = "HTTP/1.0 200 OK\r\nicy-name:   Test Radio\r\nICY-BR: 64\nicy-genre: Jazz\0icy-url: x"s;
    EXPECT_EQ(GetHeaderValue(headers, "icy-name"), "Test Radio");
    EXPECT_EQ(GetHeaderValue(headers, "icy-br"), "64");
    EXPECT_EQ(GetHeaderValue(headers, "Icy-Genre"), "Jazz");
    EXPECT_EQ(GetHeaderValue(headers, "icy-url"), ""); // past the NUL
    EXPECT_EQ(GetHeaderValue(headers, "icy"), "");
    EXPECT_EQ(GetHeaderValue("", "icy-name"), "");
}

struct StreamTitleCase {
    const char* meta;
    const char* value;
    const char* artist;
    const char* title;
    const char* nowPlaying;
};

TEST(StreamTitles, ParsedAndSplitIntoArtistAndTitle)
{
    const StreamTitleCase cases[] = {
        {"StreamTitle='Ann - Night Train';StreamUrl='';", "Ann - Night Train", "Ann", "Night Train",
            "Ann - Night Train"},
        {"StreamTitle='Just a title';", "Just a title", "", "Just a title", "Just a title"},
        {"StreamTitle='It's here'", "It's here", "", "It's here", "It's here"},
        {"StreamTitle=\"Quoted\";", "Quoted", "", "Quoted", "Quoted"},
        {"StreamTitle=\"never closed", "", "", "", ""},
        {"StreamTitle='';", "", "", "", ""},
        {"StreamTitle='Ann - text=\"Night Train\" song_spot=\"M\"';", "Ann - text=\"Night Train\" song_spot=\"M\"",
            "Ann", "Night Train", "Ann - Night Train"},
        {"StreamTitle='title=\"Night Train\" artist=\"Ann\"';", "title=\"Night Train\" artist=\"Ann\"", "Ann",
            "Night Train", "Ann - Night Train"},
        {"StreamTitle='song_spot=\"M\" title=\"\" artist=\"\" length=\"00:03:00\"';",
            "song_spot=\"M\" title=\"\" artist=\"\" length=\"00:03:00\"", "", "", ""},
        {"StreamTitle='Ann - ';", "Ann - ", "Ann", "", "Ann - "},
        {"streamtitle='case matters';", "", "", "", ""},
    };
    for (const StreamTitleCase& c : cases) {
        SCOPED_TRACE(c.meta);
        const std::string value = ParseStreamTitle(c.meta, "StreamTitle");
        EXPECT_EQ(value, c.value);
        std::string artist = "old";
        std::string title = "old";
        SplitStreamTitle(value, artist, title);
        EXPECT_EQ(artist, c.artist);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(NowPlayingText(value), c.nowPlaying);
    }
}

} // namespace
