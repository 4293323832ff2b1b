// Tag blocks of the ID3 kinds and of the kinds read through TagLib, checked in the layout the
// program's readers parse, on files made by ffmpeg and TagLib and on damaged ones.
#include "platform/audio/FileTags.h"
#include "tests/platform/TagFixtures.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/id3v1tag.h>
#include <taglib/mpegfile.h>

#include <sys/stat.h>

namespace {

std::string Synchsafe(std::uint32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 3; i >= 0; --i, value >>= 7)
        bytes[i] = static_cast<char>(value & 0x7F);
    return bytes;
}

const std::vector<std::string> CommonTags {
    "-metadata", "title=Night Train", "-metadata", "artist=Ann Example",
    "-metadata", "album=Far Lines", "-metadata", "date=2021", "-metadata", "track=3",
    "-metadata", "genre=Jazz", "-metadata", "comment=Live take",
};

// The fields of the program's getters, each asked under its keys in the getter's order.
struct GetterFields {
    std::string title, artist, album, year, track, genre, comment;
};

GetterFields LookUp(const std::optional<std::string>& block)
{
    const auto first = [&](const char* key, const char* otherKey) {
        const std::string value = FindItem(block, key);
        return value.empty() && otherKey ? FindItem(block, otherKey) : value;
    };
    return { first("TITLE", nullptr), first("ARTIST", nullptr), first("ALBUM", nullptr),
             first("DATE", "YEAR"), first("TRACKNUMBER", "TRACK"), first("GENRE", nullptr),
             first("COMMENT", "DESCRIPTION") };
}

} // namespace

TEST(Id3Blocks, Mp3GivesTheTailBlockAndTheWholeHeadTagAsStored)
{
    TempFolder folder;
    const auto mp3 = folder / "song.mp3";
    ASSERT_NO_FATAL_FAILURE(MakeToneFile(mp3, { "-c:a", "libmp3lame", "-id3v2_version", "3",
        "-write_id3v1", "1", "-metadata", "title=Blue Song", "-metadata", "artist=Ann Example",
        "-metadata", "track=7", "-metadata", "genre=Rock" }));
    const std::string bytes = ReadFileBytes(mp3);

    const auto v1 = ReadFileTagBlock(mp3.string(), FileTagId3v1);
    ASSERT_TRUE(v1);
    EXPECT_EQ(*v1, bytes.substr(bytes.size() - 128));
    EXPECT_EQ(v1->substr(0, 3), "TAG");
    EXPECT_EQ(v1->substr(3, 10), std::string("Blue Song\0", 10));
    EXPECT_EQ((*v1)[125], '\0');
    EXPECT_EQ((*v1)[126], 7);
    EXPECT_EQ((*v1)[127], 17);

    const auto v2 = ReadFileTagBlock(mp3.string(), FileTagId3v2);
    ASSERT_TRUE(v2);
    const std::size_t tagEnd = 10 + ((bytes[6] << 21) | (bytes[7] << 14) | (bytes[8] << 7) | bytes[9]);
    EXPECT_EQ(v2->substr(0, 4), std::string("ID3\x03", 4));
    EXPECT_EQ(v2->substr(0, tagEnd), bytes.substr(0, tagEnd));
    EXPECT_EQ(v2->size(), tagEnd + Id3v2BlockPadding);
    EXPECT_EQ(v2->find_first_not_of('\0', tagEnd), std::string::npos);
    const std::size_t frame = v2->find("TIT2");
    ASSERT_LT(frame, tagEnd);
    const std::size_t frameSize = static_cast<unsigned char>((*v2)[frame + 7]);
    EXPECT_NE(v2->substr(frame + 10, frameSize).find("Blue Song"), std::string::npos);
}

// A version 4 tag with a footer ends 20 bytes after its declared size; whatever follows the tag
// (here the start of the audio) is not part of the block.
TEST(Id3Blocks, Version4TagIncludesItsFooter)
{
    TempFolder folder;
    const std::string frame = "TIT2" + Synchsafe(6) + std::string("\0\0\x03Title", 8);
    const std::string header = std::string("ID3\x04\x00\x10", 6) + Synchsafe(frame.size());
    const std::string footer = std::string("3DI\x04\x00\x10", 6) + Synchsafe(frame.size());
    const auto file = folder / "v4.mp3";
    WriteFileBytes(file, header + frame + footer + "\xFF\xFB\x90\x00 audio");

    const auto block = ReadFileTagBlock(file.string(), FileTagId3v2);
    ASSERT_TRUE(block);
    EXPECT_EQ(*block, header + frame + footer + std::string(Id3v2BlockPadding, '\0'));
    EXPECT_FALSE(ReadFileTagBlock(file.string(), FileTagId3v1));
}

TEST(Id3Blocks, AbsentOrMalformedTagsGiveNothing)
{
    const std::string body(300, 'x');
    const struct {
        const char* what;
        std::string bytes;
        bool hasV1;
    } cases[] = {
        { "no tags at all", std::string(4000, '\x55'), false },
        { "an empty file", "", false },
        { "a size byte with its top bit set", std::string("ID3\x03\0\0\0\0\x81\0", 10) + body, false },
        { "a size past the file's end", std::string("ID3\x03\0\0\0\0\x10\0", 10) + body, false },
        { "an unknown major version", std::string("ID3\x05\0\0\0\0\0\x10", 10) + body, false },
        { "a revision of 0xFF", std::string("ID3\x03\xFF\0\0\0\0\x10", 10) + body, false },
        { "a header cut short", "ID3\x03", false },
        { "\"TAG\" not 128 bytes from the end", "TAG" + std::string(126, 'a'), false },
        { "an ID3v1 block and nothing else", "TAG" + std::string(125, 'a'), true },
    };
    TempFolder folder;
    for (const auto& c : cases) {
        const auto file = folder / "case.mp3";
        WriteFileBytes(file, c.bytes);
        EXPECT_FALSE(ReadFileTagBlock(file.string(), FileTagId3v2)) << c.what;
        EXPECT_EQ(ReadFileTagBlock(file.string(), FileTagId3v1).has_value(), c.hasV1) << c.what;
    }
}

// The formats whose items come through TagLib, each written by ffmpeg with the same tags, read
// back under the keys the program's getters ask for. WMA keeps FFmpeg's own attribute names for
// the date and the comment, which the lookup finds as DATE and DESCRIPTION.
TEST(TagLibItems, EachFormatAnswersTheProgramsKeys)
{
    const struct {
        const char* file;
        std::vector<std::string> codec;
        unsigned kind;
    } formats[] = {
        { "a.m4a", { "-c:a", "aac" }, FileTagMp4 },
        { "a.wma", { "-c:a", "wmav2" }, FileTagAsf },
        { "a.wav", {}, FileTagRiffInfo },
        { "a.wv", { "-c:a", "wavpack" }, FileTagApe },
    };
    TempFolder folder;
    for (const auto& format : formats) {
        SCOPED_TRACE(format.file);
        std::vector<std::string> arguments = format.codec;
        arguments.insert(arguments.end(), CommonTags.begin(), CommonTags.end());
        const auto file = folder / format.file;
        ASSERT_NO_FATAL_FAILURE(MakeToneFile(file, arguments));
        const GetterFields found = LookUp(ReadFileTagBlock(file.string(), format.kind));
        EXPECT_EQ(found.title, "Night Train");
        EXPECT_EQ(found.artist, "Ann Example");
        EXPECT_EQ(found.album, "Far Lines");
        EXPECT_EQ(found.year, "2021");
        EXPECT_EQ(found.track, "3");
        EXPECT_EQ(found.genre, "Jazz");
        EXPECT_EQ(found.comment, "Live take");
        for (unsigned other : { FileTagApe, FileTagMp4, FileTagAsf, FileTagRiffInfo,
                                FileTagMediaFoundation, FileTagVorbisComments }) {
            if (other != format.kind) {
                EXPECT_FALSE(ReadFileTagBlock(file.string(), other)) << other;
            }
        }
    }
}

TEST(TagLibItems, Mp4DescriptionAndTrackOfTotalKeepTheirValues)
{
    TempFolder folder;
    const auto file = folder / "episode.m4a";
    ASSERT_NO_FATAL_FAILURE(MakeToneFile(file, { "-c:a", "aac", "-metadata", "track=3/12",
        "-metadata", "description=Episode notes", "-metadata", "title=\xC3\x89t\xC3\xA9" }));
    const auto block = ReadFileTagBlock(file.string(), FileTagMp4);
    EXPECT_EQ(FindItem(block, "TRACKNUMBER"), "3/12");
    EXPECT_EQ(FindItem(block, "DESCRIPTION"), "Episode notes");
    EXPECT_EQ(FindItem(block, "TITLE"), "\xC3\x89t\xC3\xA9");
}

// An MP3 carrying an APEv2 tag written the way taggers write one (mixed-case item names, Year
// and Track), followed by an ID3v1 block, as such files usually end.
TEST(TagLibItems, ApeTagOfAnMp3BeforeItsId3v1Block)
{
    TempFolder folder;
    const auto mp3 = folder / "ape.mp3";
    ASSERT_NO_FATAL_FAILURE(MakeToneFile(mp3, { "-c:a", "libmp3lame", "-write_xing", "0" }));
    {
        TagLib::MPEG::File file(mp3.c_str(), false);
        TagLib::APE::Tag* tag = file.APETag(true);
        tag->addValue("Title", "Harbour");
        tag->addValue("Artist", "Sea Band");
        tag->addValue("Year", "1999");
        tag->addValue("Track", "4");
        tag->addValue("Comment", "Remastered");
        file.ID3v1Tag(true)->setTitle("Harbour v1");
        ASSERT_TRUE(file.save(TagLib::MPEG::File::APE | TagLib::MPEG::File::ID3v1));
    }
    const GetterFields found = LookUp(ReadFileTagBlock(mp3.string(), FileTagApe));
    EXPECT_EQ(found.title, "Harbour");
    EXPECT_EQ(found.artist, "Sea Band");
    EXPECT_EQ(found.year, "1999");
    EXPECT_EQ(found.track, "4");
    EXPECT_EQ(found.comment, "Remastered");
    const auto v1 = ReadFileTagBlock(mp3.string(), FileTagId3v1);
    ASSERT_TRUE(v1);
    EXPECT_EQ(v1->substr(3, 11), std::string("Harbour v1\0", 11));
}

// A KEY=value reader would split "=TITLE=x" at its first "=" and take "TITLE=x" as the value
// of an item named "", and "=3" as 3 under no name: items whose key is empty or holds "=" are
// left out, the others kept.
TEST(TagLibItems, KeysThatAreEmptyOrHoldAnEqualsSignAreLeftOut)
{
    TempFolder folder;
    const auto mp3 = folder / "ape.mp3";
    ASSERT_NO_FATAL_FAILURE(MakeToneFile(mp3, { "-c:a", "libmp3lame", "-write_xing", "0" }));
    {
        TagLib::MPEG::File file(mp3.c_str(), false);
        TagLib::APE::Tag* tag = file.APETag(true);
        tag->addValue("=TITLE", "x");
        tag->addValue("Ar=tist", "y");
        tag->addValue("Album", "Kept");
        ASSERT_TRUE(file.save(TagLib::MPEG::File::APE));
    }
    const auto wma = folder / "a.wma";
    ASSERT_NO_FATAL_FAILURE(MakeToneFile(wma, { "-c:a", "wmav2", "-metadata", "title=Kept" }));
    {
        TagLib::ASF::File file(wma.c_str(), false);
        ASSERT_TRUE(file.isValid());
        file.tag()->setAttribute("", TagLib::ASF::Attribute(TagLib::String("3")));
        ASSERT_TRUE(file.save());
    }
    EXPECT_EQ(ListItems(ReadFileTagBlock(mp3.string(), FileTagApe)), std::vector<std::string> { "ALBUM=Kept" });
    const auto asf = ReadFileTagBlock(wma.string(), FileTagAsf);
    for (const std::string& item : ListItems(asf))
        EXPECT_GT(item.find('='), 0u) << item;
    EXPECT_EQ(FindItem(asf, "TITLE"), "Kept");
}

TEST(TagLibItems, TruncatedAndGarbageFilesGiveNothingOrSurvive)
{
    TempFolder folder;
    const auto m4a = folder / "whole.m4a";
    ASSERT_NO_FATAL_FAILURE(MakeToneFile(m4a, { "-c:a", "aac", "-metadata", "title=Cut" }));
    const std::string bytes = ReadFileBytes(m4a);
    const auto cut = folder / "cut.m4a";
    for (std::size_t length = 0; length < bytes.size(); length += 97) {
        WriteFileBytes(cut, bytes.substr(0, length));
        for (unsigned kind : AllTagKinds) {
            const auto block = ReadFileTagBlock(cut.string(), kind);
            if (block && kind != FileTagId3v1 && kind != FileTagId3v2)
                ListItems(block);
        }
    }
    std::string garbage(20000, '\0');
    std::uint32_t seed = 12345;
    for (char& byte : garbage) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<char>(seed >> 24);
    }
    for (const char* name : { "g.m4a", "g.wma", "g.wav", "g.ape", "g.mp3", "g.ogg", "g.flac" }) {
        WriteFileBytes(folder / name, garbage);
        for (unsigned kind : AllTagKinds)
            EXPECT_FALSE(ReadFileTagBlock((folder / name).string(), kind)) << name << " " << kind;
    }
}

TEST(ReadFileTagBlock, OnlyRegularFilesAreRead)
{
    TempFolder folder;
    const auto pipe = folder / "pipe.ogg";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (unsigned kind : AllTagKinds) {
        EXPECT_FALSE(ReadFileTagBlock(pipe.string(), kind)) << kind;
        EXPECT_FALSE(ReadFileTagBlock(folder.Path().string(), kind)) << kind;
        EXPECT_FALSE(ReadFileTagBlock((folder / "missing.mp3").string(), kind)) << kind;
    }
}

// Kinds that only internet streams answer, and Media Foundation's, which nothing here decodes
// through, are never read from a file, however well tagged it is.
TEST(ReadFileTagBlock, NetworkAndMediaFoundationKindsGiveNothing)
{
    TempFolder folder;
    const auto file = folder / "Caf\xC3\xA9 \xE2\x99\xAB.m4a";
    ASSERT_NO_FATAL_FAILURE(MakeToneFile(file, { "-c:a", "aac", "-metadata", "title=Here" }));
    EXPECT_EQ(FindItem(ReadFileTagBlock(file.string(), FileTagMp4), "TITLE"), "Here");
    for (unsigned kind : { 3u, 4u, 5u, unsigned { FileTagMediaFoundation }, 0x10000u })
        EXPECT_FALSE(ReadFileTagBlock(file.string(), kind)) << kind;
}
