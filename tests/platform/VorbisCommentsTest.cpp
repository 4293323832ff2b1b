// Vorbis comments read raw from Ogg Vorbis, Opus, Ogg FLAC and FLAC: the exact list the chapter
// and tag readers parse, and nothing at all from a damaged or cut file.
#include "platform/audio/FileTags.h"
#include "tests/platform/TagFixtures.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

namespace {

// The list each container is written with and must give back exactly: a lowercase and an uppercase
// key, a name with UTF-8 bytes and two chapters, so a reader that folds case, re-encodes text or
// reorders items fails. Its last item is also searched for in the raw bytes by the cut test.
const std::vector<std::string> ChapterComments {
    "title=Dawn Chorus", "ARTIST=Ann Example", "CHAPTER001=00:00:10.000",
    "CHAPTER001NAME=Intro \xC3\xA9t\xC3\xA9", "CHAPTER002=00:05:30.5",
};

// Each comment becomes a separate "-metadata" option pair, kept in order: {"A=1", "B=2"} gives
// {"-metadata", "A=1", "-metadata", "B=2"}.
std::vector<std::string> MetadataArguments(const std::vector<std::string>& comments)
{
    std::vector<std::string> arguments;
    for (const std::string& comment : comments)
        arguments.insert(arguments.end(), { "-metadata", comment });
    return arguments;
}

// FFmpeg adds comments naming its encoder; they are the file's too, but not the test's.
std::vector<std::string> WithoutEncoderComments(std::vector<std::string> items)
{
    // erase_if keeps the order of the remaining items, so the comparisons after it still check
    // order.
    std::erase_if(items, [](const std::string& item) { return item.starts_with("encoder="); });
    return items;
}

// Four bytes with the least significant first, as Vorbis comment lengths and counts are stored;
// each cast keeps the low eight bits of its shift, so 6 gives the bytes 06 00 00 00.
std::string LittleEndian32(std::uint32_t value)
{
    return { static_cast<char>(value), static_cast<char>(value >> 8),
             static_cast<char>(value >> 16), static_cast<char>(value >> 24) };
}

// Vorbis comment body: the vendor string "vendor" after its length 6, then the comment count, then
// each comment after its own byte length. Counts and lengths are cut to 32 bits by LittleEndian32.
std::string CommentBody(const std::vector<std::string>& comments)
{
    std::string body = LittleEndian32(6) + "vendor" + LittleEndian32(comments.size());
    for (const std::string& comment : comments)
        body += LittleEndian32(comment.size()) + comment;
    return body;
}

// FLAC metadata block header: the type in the low seven bits of the first byte, 0x80 added on the
// last block, then the length as 24 bits big-endian. The length is passed apart from the body so a
// case can declare one that disagrees with its bytes; type 4, last, length 26 gives 84 00 00 1A.
std::string FlacBlock(unsigned char type, bool last, const std::string& body, std::size_t length)
{
    return std::string { static_cast<char>(type | (last ? 0x80 : 0)),
                         static_cast<char>(length >> 16), static_cast<char>(length >> 8),
                         static_cast<char>(length) } + body;
}

// A native FLAC file down to its metadata: STREAMINFO, then the comment block.
std::string FlacWithComments(const std::string& body)
{
    // STREAMINFO is 34 zero bytes, and 64 '~' bytes follow the comment block so the file goes on
    // past it.
    return "fLaC" + FlacBlock(0, false, std::string(34, '\0'), 34)
        + FlacBlock(4, true, body, body.size()) + std::string(64, '\x7E');
}

// One file to write: its name in the folder, and the ffmpeg options set before the metadata
// options.
struct OggFixture {
    const char* file;
    std::vector<std::string> arguments;
};

// Later tests pick entries by index: 0 is Vorbis in Ogg, 1 Opus, 2 native FLAC and 3 FLAC in Ogg;
// the Theora file is used only by the first test.
const OggFixture Containers[] = {
    { "a.ogg", { "-c:a", "libvorbis" } },
    { "a.opus", { "-c:a", "libopus" } },
    { "a.flac", { "-c:a", "flac" } },
    { "a.oga", { "-c:a", "flac", "-f", "ogg" } },
    // A video stream first: its Theora comments are not the ones asked for.
    { "a.ogv", { "-f", "lavfi", "-i", "testsrc=duration=1:size=64x48:rate=10", "-map", "1:v",
                 "-map", "0:a", "-c:v", "libtheora", "-c:a", "libvorbis" } },
};

// The fixture's own options come first and the metadata options after them, and the file is made
// in the given folder under the fixture's name.
std::filesystem::path MakeContainer(const TempFolder& folder, const OggFixture& fixture,
                                    const std::vector<std::string>& comments)
{
    std::vector<std::string> arguments = fixture.arguments;
    const std::vector<std::string> tags = MetadataArguments(comments);
    arguments.insert(arguments.end(), tags.begin(), tags.end());
    const auto file = folder / fixture.file;
    MakeToneFile(file, arguments);
    return file;
}

// Offsets of the pages of an Ogg file, walked by their headers.
std::vector<std::size_t> OggPageOffsets(const std::string& bytes)
{
    std::vector<std::size_t> offsets;
    // An Ogg page header is 27 bytes, with "OggS" at its start and the segment count at byte 26,
    // followed by that many lacing bytes whose sum is the page's data size. The walk ends at the
    // first offset that lacks a whole header or does not begin with "OggS". A page with lacing
    // bytes 255 and 10 is 27 + 2 + 265 = 294 bytes long.
    for (std::size_t at = 0; at + 27 <= bytes.size() && bytes.compare(at, 4, "OggS") == 0;) {
        offsets.push_back(at);
        const auto segments = static_cast<unsigned char>(bytes[at + 26]);
        std::size_t length = 27 + segments;
        for (std::size_t i = 0; i < segments; ++i)
            length += static_cast<unsigned char>(bytes[at + 27 + i]);
        at += length;
    }
    return offsets;
}

} // namespace

// Every container written with the same comments must give them back in order, encoder comments
// aside, and none of them may report an ID3v2 block.
TEST(VorbisComments, EachContainerGivesItsCommentsRawAndInOrder)
{
    TempFolder folder;
    for (const OggFixture& fixture : Containers) {
        SCOPED_TRACE(fixture.file);
        std::filesystem::path file;
        // A fatal failure while making the file ends the test here, rather than reading a file
        // that was never written.
        ASSERT_NO_FATAL_FAILURE(file = MakeContainer(folder, fixture, ChapterComments));
        const auto block = ReadFileTagBlock(file.string(), FileTagVorbisComments);
        EXPECT_EQ(WithoutEncoderComments(ListItems(block)), ChapterComments);
        EXPECT_FALSE(ReadFileTagBlock(file.string(), FileTagId3v2));
    }
}

// Over 64 KB of comments cannot fit one Ogg page, so the comment packet spans two or more.
TEST(VorbisComments, CommentHeaderSpanningPagesIsReassembled)
{
    // One Ogg page carries at most 255 lacing values of 255 bytes, 65025 bytes, so 100000 bytes of
    // lyrics cannot fit in one.
    const std::string lyrics = "LYRICS=" + std::string(100000, 'l');
    const std::vector<std::string> comments { lyrics, "CHAPTER001=00:00:01" };
    TempFolder folder;
    // Only the Vorbis and Opus files, whose comment packets travel in Ogg pages.
    for (const OggFixture& fixture : { Containers[0], Containers[1] }) {
        SCOPED_TRACE(fixture.file);
        std::filesystem::path file;
        ASSERT_NO_FATAL_FAILURE(file = MakeContainer(folder, fixture, comments));
        EXPECT_EQ(WithoutEncoderComments(ListItems(
                      ReadFileTagBlock(file.string(), FileTagVorbisComments))), comments);
    }
}

// A page lost from the middle of the comment packet, one repeated, or one whose bytes changed,
// leaves a packet that cannot be trusted. The one long comment spans three pages, so a repeated
// middle page would still parse, its extra bytes falling past the comment's declared end.
TEST(VorbisComments, MissingRepeatedOrDamagedPageGivesNothing)
{
    TempFolder folder;
    std::filesystem::path file;
    const std::vector<std::string> comments { "LYRICS=" + std::string(130000, 'l') };
    ASSERT_NO_FATAL_FAILURE(file = MakeContainer(folder, Containers[1], comments));
    const std::string bytes = ReadFileBytes(file);
    // pages[2] is the middle of the three comment pages and pages[3] the page after it.
    const std::vector<std::size_t> pages = OggPageOffsets(bytes);
    ASSERT_GE(pages.size(), 5u); // identification, three pages of comments, audio

    const auto changed = folder / "changed.opus";
    // Everything before the middle page, then everything from the page after it.
    WriteFileBytes(changed, bytes.substr(0, pages[2]) + bytes.substr(pages[3]));
    EXPECT_FALSE(ReadFileTagBlock(changed.string(), FileTagVorbisComments)) << "page dropped";

    const std::string middlePage = bytes.substr(pages[2], pages[3] - pages[2]);
    // The middle page is inserted a second time, directly after itself.
    WriteFileBytes(changed, bytes.substr(0, pages[3]) + middlePage + bytes.substr(pages[3]));
    EXPECT_FALSE(ReadFileTagBlock(changed.string(), FileTagVorbisComments)) << "page repeated";

    std::string flipped = bytes;
    // XOR with 0x20 changes a single bit at a fixed offset inside the middle comment page.
    flipped[pages[2] + 200] ^= 0x20;
    WriteFileBytes(changed, flipped);
    EXPECT_FALSE(ReadFileTagBlock(changed.string(), FileTagVorbisComments)) << "byte changed";
}

// Every cut before the last comment's end gives nothing; the walk goes down from the whole file
// with truncate, so each length is tried without rewriting the file.
TEST(VorbisComments, CutAnywhereBeforeTheLastCommentGivesNothing)
{
    TempFolder folder;
    // The four audio-only containers; the Theora file is left out.
    for (const OggFixture& fixture : { Containers[0], Containers[1], Containers[2], Containers[3] }) {
        SCOPED_TRACE(fixture.file);
        std::filesystem::path file;
        ASSERT_NO_FATAL_FAILURE(file = MakeContainer(folder, fixture, ChapterComments));
        ASSERT_TRUE(ReadFileTagBlock(file.string(), FileTagVorbisComments));
        const std::string bytes = ReadFileBytes(file);
        // The offset just past the text of the last comment; the ASSERT_LT after it requires that
        // more bytes follow it.
        const std::size_t commentsEnd = bytes.find(ChapterComments.back())
            + ChapterComments.back().size();
        ASSERT_LT(commentsEnd, bytes.size());
        // Shortening to commentsEnd first lets the loop only ever shorten the file. The loop
        // starts at commentsEnd - 1 and runs down to 0, and each failure reports its length.
        ASSERT_EQ(truncate(file.c_str(), static_cast<off_t>(commentsEnd)), 0);
        for (std::size_t length = commentsEnd; length-- > 0;) {
            ASSERT_EQ(truncate(file.c_str(), static_cast<off_t>(length)), 0);
            ASSERT_FALSE(ReadFileTagBlock(file.string(), FileTagVorbisComments)) << length;
        }
    }
}

TEST(VorbisComments, FlacBehindAnId3v2TagStillGivesItsComments)
{
    TempFolder folder;
    std::filesystem::path flac;
    ASSERT_NO_FATAL_FAILURE(flac = MakeContainer(folder, Containers[2], ChapterComments));
    // ID3v2.3 header with no flags and a synchsafe size of 0x13, which is 19 bytes: exactly the
    // TIT2 frame after it. That frame is a 10-byte header with size 9, then encoding byte 0 and
    // "Prefixed".
    const std::string id3 = std::string("ID3\x03\0\0\0\0\0\x13", 10)
        + std::string("TIT2\0\0\0\x09\0\0\0Prefixed", 19);
    const auto tagged = folder / "tagged.flac";
    WriteFileBytes(tagged, id3 + ReadFileBytes(flac));
    EXPECT_EQ(WithoutEncoderComments(ListItems(
                  ReadFileTagBlock(tagged.string(), FileTagVorbisComments))), ChapterComments);
    // The ID3v2 block is expected as the tag bytes followed by Id3v2BlockPadding zero bytes.
    EXPECT_EQ(ReadFileTagBlock(tagged.string(), FileTagId3v2),
              id3 + std::string(Id3v2BlockPadding, '\0'));
}

TEST(VorbisComments, CommentBlocksAreTakenAsTheyStandOrRefused)
{
    const std::string good = CommentBody({ "A=1", "B=2" });
    const std::string streamInfo = FlacBlock(0, false, std::string(34, '\0'), 34);
    // A case whose items are nullopt must give no block at all; any other case must give exactly
    // those items. The cases cover trailing bytes, NULs, empty comments, counts and lengths past
    // the block, short and overlong block lengths, an invalid block type and a file that is
    // neither Ogg nor FLAC.
    const struct {
        const char* what;
        std::string file;
        std::optional<std::vector<std::string>> items;
    } cases[] = {
        { "two comments", FlacWithComments(good), std::vector<std::string> { "A=1", "B=2" } },
        { "bytes after the comments", FlacWithComments(good + "\x01pad"),
          std::vector<std::string> { "A=1", "B=2" } },
        { "key case, a key without value and one without '='",
          FlacWithComments(CommentBody({ "title=x", "TITLE=", "junk" })),
          std::vector<std::string> { "title=x", "TITLE=", "junk" } },
        { "a NUL inside a value cuts the item there",
          FlacWithComments(CommentBody({ std::string("TITLE=a\0CHAPTER001=5", 20), "B=2" })),
          std::vector<std::string> { "TITLE=a", "B=2" } },
        { "an empty comment does not end the list early",
          FlacWithComments(CommentBody({ "", "A=1" })), std::vector<std::string> { "A=1" } },
        { "no comments", FlacWithComments(CommentBody({})), std::nullopt },
        { "no comment block", "fLaC" + FlacBlock(0, true, std::string(34, '\0'), 34), std::nullopt },
        { "a vendor length past the block", FlacWithComments(LittleEndian32(1000) + "vendor"),
          std::nullopt },
        { "more comments counted than present",
          FlacWithComments(LittleEndian32(0) + LittleEndian32(3) + LittleEndian32(1) + "A"),
          std::nullopt },
        { "a count of 2^32 - 1", FlacWithComments(LittleEndian32(0) + LittleEndian32(0xFFFFFFFF)),
          std::nullopt },
        { "a comment length past the block",
          FlacWithComments(LittleEndian32(0) + LittleEndian32(1) + LittleEndian32(0x7FFFFFFF) + "A=1"),
          std::nullopt },
        { "a body too short for a count", FlacWithComments("\0\0\0"), std::nullopt },
        { "a block length shorter than its comments, as some taggers write it",
          "fLaC" + streamInfo + FlacBlock(4, true, good, good.size() - 3) + std::string(64, '\x7E'),
          std::vector<std::string> { "A=1", "B=2" } },
        { "a block length past the file's end",
          "fLaC" + streamInfo + FlacBlock(4, true, good, 0xFFFFFF), std::nullopt },
        { "an invalid block before the comments",
          "fLaC" + FlacBlock(127, false, "", 0) + FlacBlock(4, true, good, good.size()), std::nullopt },
        { "a block header cut short", "fLaC" + streamInfo.substr(0, 3), std::nullopt },
        { "neither Ogg nor FLAC", "RIFF" + good, std::nullopt },
    };
    TempFolder folder;
    const auto file = folder / "case.flac";
    // One file is rewritten for each case. The ASSERT stops at the first case whose presence of a
    // block is wrong and names it.
    for (const auto& c : cases) {
        WriteFileBytes(file, c.file);
        const auto block = ReadFileTagBlock(file.string(), FileTagVorbisComments);
        ASSERT_EQ(block.has_value(), c.items.has_value()) << c.what;
        if (c.items) {
            EXPECT_EQ(ListItems(block), *c.items) << c.what;
        }
    }
}
