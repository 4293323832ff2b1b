// What the program shows and says about the playing item, for files of every format tagged at
// test time: the tag viewers' texts, the spoken answers heard through a real speech-dispatcher in
// English and French, and the announcement of a new item.
#include "core/AppSettings.h"
#include "core/Translation.h"
#include "platform/system/TextHelpers.h"
#include "playback/AudioEngine.h"
#include "playback/MediaOpen.h"
#include "playback/Playlist.h"
#include "playback/PlayTrack.h"
#include "playback/TagText.h"
#include "playback/TrackInfo.h"
#include "tests/playback/Id3TestTags.h"
#include "tests/playback/PlaybackTestSupport.h"
#include "tests/playback/TagTestSupport.h"
#include "tests/support/RunProcess.h"

#include <gtest/gtest.h>

using namespace tagtest;
using namespace std::string_literals;

namespace {

const std::vector<std::string> CommonTags = {"-metadata", "title=\xC3\x89t\xC3\xA9 Train", "-metadata",
    "artist=Ann Example", "-metadata", "album=Far Lines", "-metadata", "date=2021", "-metadata", "track=3",
    "-metadata", "genre=Jazz", "-metadata", "comment=Live take"};

// Writes the tags with mutagen in the ID3v2 version given: 2.3 stores them as UTF-16 with a
// byte-order mark and the date as TYER, 2.4 as UTF-8 with TDRC.
constexpr const char* Id3v2Writer = R"(
import sys
from mutagen.id3 import ID3, TIT2, TPE1, TALB, TDRC, TRCK, TCON, COMM
path, version = sys.argv[1], int(sys.argv[2])
encoding = 1 if version == 3 else 3
tags = ID3()
tags.add(TIT2(encoding=encoding, text='\u00c9t\u00e9 Train'))
tags.add(TPE1(encoding=encoding, text='Ann Example'))
tags.add(TALB(encoding=encoding, text='Far Lines'))
tags.add(TDRC(encoding=encoding, text='2021'))
tags.add(TRCK(encoding=encoding, text='3'))
tags.add(TCON(encoding=encoding, text='Jazz'))
tags.add(COMM(encoding=encoding, lang='eng', desc='', text='Live take'))
tags.save(path, v2_version=version, v1=0)
)";

void SpeakSevenTags()
{
    SpeakTitle();
    SpeakArtist();
    SpeakAlbum();
    SpeakYear();
    SpeakTrackNumber();
    SpeakGenre();
    SpeakComment();
}

std::vector<std::wstring> SevenTexts()
{
    return {GetTitleText(), GetArtistText(), GetAlbumText(), GetYearText(), GetTrackText(), GetGenreText(),
        GetCommentText()};
}

class TrackInfo : public PlayingTest {};

struct FormatCase {
    const char* file;
    std::vector<std::string> encoding;
    bool id3v2; // tagged afterwards by mutagen, version in id3Version
    int id3Version;
};

TEST_F(TrackInfo, EveryFormatsTagsAreShownAndSpokenInBothLanguages)
{
    const FormatCase formats[] = {
        {"v23.mp3", {"-c:a", "libmp3lame", "-id3v2_version", "0"}, true, 3},
        {"v24.mp3", {"-c:a", "libmp3lame", "-id3v2_version", "0"}, true, 4},
        {"a.flac", {"-c:a", "flac"}, false, 0},
        {"a.ogg", {"-c:a", "libvorbis"}, false, 0},
        {"a.opus", {"-c:a", "libopus"}, false, 0},
        {"a.m4a", {"-c:a", "aac"}, false, 0},
        {"a.wma", {"-c:a", "wmav2"}, false, 0},
        {"a.wav", {}, false, 0},
    };
    const std::vector<std::wstring> texts = {L"Ann Example - \u00C9t\u00E9 Train", L"Ann Example", L"Far Lines",
        L"2021", L"3", L"Jazz", L"Live take"};
    for (const FormatCase& format : formats) {
        SCOPED_TRACE(format.file);
        const auto file = folder_ / format.file;
        std::vector<std::string> arguments = format.encoding;
        if (!format.id3v2)
            arguments.insert(arguments.end(), CommonTags.begin(), CommonTags.end());
        ASSERT_NO_FATAL_FAILURE(MakeTaggedTone(file, arguments));
        if (format.id3v2) {
            ASSERT_NO_FATAL_FAILURE(RunMutagen(Id3v2Writer, {file.string(), std::to_string(format.id3Version)}));
        }
        ASSERT_NO_FATAL_FAILURE(Open(file));
        EXPECT_EQ(SevenTexts(), texts);
        EXPECT_EQ(Hear(SpeakSevenTags), "Ann Example - \xC3\x89t\xC3\xA9 Train, Artist: Ann Example, "
            "Album: Far Lines, Year: 2021, Track: 3, Genre: Jazz, Comment: Live take");
        SetLanguage("fr");
        EXPECT_EQ(Hear(SpeakSevenTags), "Ann Example - \xC3\x89t\xC3\xA9 Train, Artiste : Ann Example, "
            "Album : Far Lines, Ann\xC3\xA9" "e : 2021, Piste : 3, Genre : Jazz, Commentaire : Live take");
        SetLanguage("en");
    }
}

// Tags as current taggers write them: two artists in one version 4 frame, iTunes' volume data as
// a described comment before the listener's comment, the tag in a chunk of a WAV or AIFF file,
// and an empty frame first (as a common Windows player leaves it).
constexpr const char* TaggersWriter = R"(
import sys
from mutagen.id3 import ID3, TIT2, TPE1, COMM
from mutagen.wave import WAVE
from mutagen.aiff import AIFF
path, kind = sys.argv[1], sys.argv[2]
frames = [COMM(encoding=3, lang='eng', desc='iTunNORM', text=' 00000A1B 00000C2D'),
          TIT2(encoding=3, text='Night Train'), TPE1(encoding=3, text=['Ann', 'Bob']),
          COMM(encoding=3, lang='eng', desc='', text='Live take')]
holder = WAVE(path) if kind == 'wav' else AIFF(path) if kind == 'aiff' else None
tags = ID3()
if holder is not None:
    holder.add_tags()
    tags = holder.tags
for frame in frames:
    tags.add(frame)
if holder is not None:
    holder.save()
else:
    tags.save(path, v2_version=4, v1=0, padding=lambda info: 0)
if kind == 'emptyfirst':
    data = open(path, 'rb').read()
    size = sum(b << (7 * (3 - i)) for i, b in enumerate(data[6:10])) + 10
    data = data[:6] + bytes((size >> (7 * (3 - i))) & 0x7F for i in range(4)) + b'TXXX' + bytes(6) + data[10:]
    open(path, 'wb').write(data)
)";

TEST_F(TrackInfo, TagsAreReadAsCurrentTaggersWriteThem)
{
    const struct {
        const char* file;
        const char* kind;
        std::vector<std::string> encoding;
        const wchar_t* title;
    } cases[] = {
        {"two.mp3", "mp3", {"-c:a", "libmp3lame", "-id3v2_version", "0"}, L"Ann / Bob - Night Train"},
        {"empty.mp3", "emptyfirst", {"-c:a", "libmp3lame", "-id3v2_version", "0"}, L"Ann / Bob - Night Train"},
        // The WAV file's RIFF INFO list answers before its ID3 chunk, which gives what the list
        // leaves out.
        {"a.wav", "wav", {"-metadata", "title=Info Title", "-metadata", "album=Info Album"}, L"Ann / Bob - Info Title"},
        {"a.aiff", "aiff", {}, L"Ann / Bob - Night Train"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto file = folder_ / c.file;
        ASSERT_NO_FATAL_FAILURE(MakeTaggedTone(file, c.encoding));
        ASSERT_NO_FATAL_FAILURE(RunMutagen(TaggersWriter, {file.string(), c.kind}));
        ASSERT_NO_FATAL_FAILURE(Open(file));
        EXPECT_EQ(GetTitleText(), c.title);
        EXPECT_EQ(GetCommentText(), L"Live take");
    }
    EXPECT_EQ(GetAlbumText(), L"No album");
    ASSERT_NO_FATAL_FAILURE(Open(folder_ / "a.wav"));
    EXPECT_EQ(GetAlbumText(), L"Info Album");
}

// A DSF file of 0.8 s of DSD silence (the byte 0x69), its tag written by mutagen where the header
// points: after the audio.
constexpr const char* DsfWriter = R"(
import sys, struct
from mutagen.dsf import DSF
from mutagen.id3 import TIT2, TPE1
path = sys.argv[1]
rate, channels, block, blocks = 2822400, 2, 4096, 70
data = bytes([0x69]) * block * channels * blocks
fmt = b'fmt ' + struct.pack('<QIIIIIIQII', 52, 1, 0, 2, channels, rate, 1, blocks * block * 8, block, 0)
body = b'data' + struct.pack('<Q', 12 + len(data)) + data
open(path, 'wb').write(b'DSD ' + struct.pack('<QQQ', 28, 28 + len(fmt) + len(body), 0) + fmt + body)
dsf = DSF(path)
dsf.add_tags()
dsf.tags.add(TIT2(encoding=3, text='\u00c9t\u00e9 Train'))
dsf.tags.add(TPE1(encoding=3, text='Ann Example'))
dsf.save()
)";

// UTF-16 with a byte-order mark, as version 3 tags hold text: the mark FF FE is what
// unsynchronisation changes.
std::string Utf16Text(std::wstring_view text)
{
    std::string body = "\x01\xFF\xFE";
    for (const wchar_t c : text)
        body += std::string{static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    return body;
}

// What mutagen reads from a file as the title text shows it: "artist - title".
constexpr const char* ArtistAndTitleReader = R"(
import sys
from mutagen.id3 import ID3
tags = ID3(sys.argv[1])
sys.stdout.write(str(tags['TPE1']) + ' - ' + str(tags['TIT2']))
)";

struct FileTagCase {
    const char* file;
    std::string tag; // put before an MP3 without tags; empty: the file is the DSF one
    const wchar_t* title;
    bool mutagenAgrees = false; // checked against mutagen's reading of the same file
};

// Tags as other writers store them: unsynchronised, compressed, partly encrypted, with iTunes'
// plain version 4 sizes, at the end of a DSF file, a frame given twice.
TEST_F(TrackInfo, TagsAreReadAsRealFilesCarryThem)
{
    using namespace id3test;
    const std::string title = Utf16Text(L"\u00C9t\u00E9 Train");
    const std::string artist = Utf16Text(L"Ann Example");
    const auto size = [](const std::string& text) { return static_cast<std::uint32_t>(text.size()); };
    std::string headerFlag = Tag(4, {Frame("TIT2", Unsynchronised(title), 4), Frame("TPE1", Unsynchronised(artist), 4)});
    headerFlag[5] = '\x80';
    const std::string longComment = "\0eng\0" + std::string(200, 'c');
    // 272 bytes, 144 read as synchsafe: where a "2009" stands in the comment.
    const std::string yearComment = std::string("\0eng\0", 5) + std::string(139, 'c') + "2009" + std::string(124, 'x');
    const auto plainFrame = [](const std::string& id, const std::string& body) { return Frame(id, body, 3); };
    // 146 bytes, 18 read as synchsafe: where the zero of the JFIF header's length stands.
    std::string cover = "\0image/jpeg\0\x03\0" "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00"s;
    cover += std::string(146 - cover.size(), '\xA5');
    // 139 bytes, 11 read as synchsafe: the zero half of the first letter of a UTF-16 comment
    // whose odd last byte belongs to no letter.
    const std::string oddComment = "\x01" "eng\xFF\xFE\0\0"s + Utf16Text(std::wstring(64, L'L')).substr(1) + "e";
    ASSERT_EQ(oddComment.size(), 139u);
    const FileTagCase cases[] = {
        {"unsync-v23.mp3", UnsynchronisedTag({Frame("TIT2", title, 3), Frame("TPE1", artist, 3)}),
            L"Ann Example - \u00C9t\u00E9 Train"},
        {"unsync-v24.mp3", Tag(4, {Frame("TIT2", Synchsafe(size(title)) + Unsynchronised(title), 4, 0x03),
            Frame("TPE1", Unsynchronised(artist), 4, 0x02)}), L"Ann Example - \u00C9t\u00E9 Train"},
        {"unsync-header-v24.mp3", headerFlag, L"Ann Example - \u00C9t\u00E9 Train"},
        {"zlib-v23.mp3", Tag(3, {Frame("TIT2", BigEndian(size(title)) + Compressed(title), 3, '\x80'),
            Frame("TPE1", BigEndian(size(artist)) + Compressed(artist), 3, '\x80')}), L"Ann Example - \u00C9t\u00E9 Train"},
        {"zlib-v24.mp3", Tag(4, {Frame("TIT2", Synchsafe(size(title)) + Compressed(title), 4, 0x09),
            Frame("TPE1", Synchsafe(size(artist)) + Compressed(artist), 4, 0x09)}), L"Ann Example - \u00C9t\u00E9 Train"},
        {"encrypted.mp3", Tag(3, {Frame("TPE1", BigEndian(size(artist)) + "\x80" + artist, 3, '\xC0'), Frame("TIT2", title, 3)}),
            L"\u00C9t\u00E9 Train"},
        {"itunes.mp3", Tag(4, {plainFrame("COMM", longComment), plainFrame("TIT2", title), plainFrame("TPE1", artist)}),
            L"Ann Example - \u00C9t\u00E9 Train", true},
        {"itunes-2009.mp3", Tag(4, {plainFrame("COMM", yearComment), plainFrame("TIT2", title), plainFrame("TPE1", artist)}),
            L"Ann Example - \u00C9t\u00E9 Train", true},
        {"itunes-cover.mp3", Tag(4, {plainFrame("TIT2", title), plainFrame("APIC", cover), plainFrame("TPE1", artist),
            std::string(64, '\0')}), L"Ann Example - \u00C9t\u00E9 Train", true},
        {"itunes-utf16-comment.mp3", Tag(4, {plainFrame("COMM", oddComment), plainFrame("TIT2", title),
            plainFrame("TPE1", artist)}), L"Ann Example - \u00C9t\u00E9 Train", true},
        {"zlib-v24-no-length.mp3", Tag(4, {Frame("TIT2", Compressed(title), 4, 0x08), Frame("TPE1", artist, 4)}),
            L"Ann Example - \u00C9t\u00E9 Train"},
        {"windows-1252.mp3", Tag(3, {Frame("TIT2", Latin1Text("Don\x92t Stop, 5\x80"), 3),
            Frame("TPE1", Latin1Text("C\x9cur de pirate"), 3)}), L"C\u0153ur de pirate - Don\u2019t Stop, 5\u20AC"},
        {"a.dsf", "", L"Ann Example - \u00C9t\u00E9 Train"},
        {"two-artists.mp3", Tag(3, {Frame("TPE1", Utf16Text(L"Ann"), 3), Frame("TPE1", Utf16Text(L"Bob"), 3),
            Frame("TIT2", title, 3)}), L"Ann / Bob - \u00C9t\u00E9 Train"},
    };
    const auto untagged = folder_ / "untagged.mp3";
    ASSERT_NO_FATAL_FAILURE(
        MakeTaggedTone(untagged, {"-c:a", "libmp3lame", "-id3v2_version", "0", "-write_id3v1", "0", "-write_xing", "0"}));
    const std::string audio = ReadFileBytes(untagged);
    for (const FileTagCase& c : cases) {
        SCOPED_TRACE(c.file);
        const auto file = folder_ / c.file;
        if (c.tag.empty()) {
            ASSERT_NO_FATAL_FAILURE(RunMutagen(DsfWriter, {file.string()}));
        } else {
            WriteFileBytes(file, c.tag + audio);
        }
        ASSERT_NO_FATAL_FAILURE(Open(file));
        EXPECT_EQ(GetTitleText(), c.title);
        EXPECT_EQ(Hear(SpeakTitle), WideToUtf8(c.title));
        if (c.mutagenAgrees) {
            EXPECT_EQ(MutagenOutput(ArtistAndTitleReader, {file.string()}), WideToUtf8(c.title));
        }
    }
}

// A tagger that adds its own TRCK frame beside the one there was: the track is the first frame's,
// while other frames given twice keep both values.
TEST_F(TrackInfo, ATrackNumberGivenTwiceIsTheFirst)
{
    using namespace id3test;
    const auto untagged = folder_ / "untagged.mp3";
    ASSERT_NO_FATAL_FAILURE(
        MakeTaggedTone(untagged, {"-c:a", "libmp3lame", "-id3v2_version", "0", "-write_id3v1", "0", "-write_xing", "0"}));
    const auto file = folder_ / "two-tracks.mp3";
    WriteFileBytes(file, Tag(3, {Frame("TRCK", Latin1Text("1"), 3), Frame("TPE1", Latin1Text("Ann"), 3),
        Frame("TRCK", Latin1Text("2/99"), 3), Frame("TPE1", Latin1Text("Bob"), 3)}) + ReadFileBytes(untagged));
    ASSERT_NO_FATAL_FAILURE(Open(file));
    EXPECT_EQ(GetTrackText(), L"1");
    EXPECT_EQ(GetArtistText(), L"Ann / Bob");
    EXPECT_EQ(Hear(SpeakTrackNumber), "Track: 1");
}

// mutagen writes the ID3v1 block from ID3v2 frames, which are then removed; it leaves the comment
// out, which goes into its field by hand. Electronic is genre 52, past the 20 names the viewer
// knows.
constexpr const char* Id3v1Writer = R"(
import sys
from mutagen.id3 import ID3, TIT2, TPE1, TALB, TDRC, TRCK, TCON, delete
tags = ID3()
tags.add(TIT2(encoding=0, text='Blue Song   '))
tags.add(TPE1(encoding=0, text='Ann Example'))
tags.add(TALB(encoding=0, text='Far Lines'))
tags.add(TDRC(encoding=0, text='1999'))
tags.add(TRCK(encoding=0, text='7'))
tags.add(TCON(encoding=0, text='Electronic'))
tags.save(sys.argv[1], v1=2)
delete(sys.argv[1], delete_v1=False, delete_v2=True)
with open(sys.argv[1], 'r+b') as f:
    f.seek(-128 + 97, 2)
    f.write(b'Old tag')
)";

TEST_F(TrackInfo, AnId3v1BlockAloneGivesEveryField)
{
    const auto file = folder_ / "v1.mp3";
    ASSERT_NO_FATAL_FAILURE(MakeTaggedTone(file, {"-c:a", "libmp3lame", "-id3v2_version", "0"}));
    ASSERT_NO_FATAL_FAILURE(RunMutagen(Id3v1Writer, {file.string()}));
    ASSERT_NO_FATAL_FAILURE(Open(file));
    EXPECT_EQ(SevenTexts(), (std::vector<std::wstring>{L"Ann Example - Blue Song", L"Ann Example", L"Far Lines",
        L"1999", L"7", L"52", L"Old tag"}));
    EXPECT_EQ(Hear(SpeakSevenTags), "Ann Example - Blue Song, Artist: Ann Example, Album: Far Lines, Year: 1999, "
        "Track: 7, Genre: Electronic, Comment: Old tag");
}

TEST_F(TrackInfo, FallBacksWithoutTagsAndWithNothingPlaying)
{
    SetLanguage("fr");
    EXPECT_EQ(SevenTexts(), std::vector<std::wstring>(7, L"Aucune lecture en cours"));
    EXPECT_EQ(GetFileNameText(), L"Nothing playing");
    EXPECT_EQ(Hear([] {
        SpeakTitle();
        SpeakFileName();
        SpeakStreamInfo();
        SpeakDuration();
    }), "Aucune lecture en cours, Aucune lecture en cours, Aucune lecture en cours, Aucune lecture en cours");

    const auto file = folder_ / "plain.wav";
    playbacktest::MakeTone(file, 440, 1);
    ASSERT_NO_FATAL_FAILURE(Open(file));
    EXPECT_EQ(SevenTexts(), (std::vector<std::wstring>{L"Pas de titre", L"Pas d'artiste", L"Pas d'album",
        L"Pas d'ann\u00E9e", L"Pas de piste", L"Pas de genre", L"Pas de commentaire"}));
    EXPECT_EQ(Hear(SpeakSevenTags), "Pas de titre, Pas d'artiste, Pas d'album, Pas d'ann\xC3\xA9" "e, "
        "Pas de num\xC3\xA9ro de piste, Pas de genre, Pas de commentaire");
}

// The hours form on an hour of silence, which FLAC stores in a few kilobytes.
TEST_F(TrackInfo, FormatDurationAndFileName)
{
    const auto file = folder_ / "sub" / "tone.wav";
    std::filesystem::create_directories(file.parent_path());
    RunOrFail({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", file.string(), "synth", "59.5", "sine", "440"});
    ASSERT_NO_FATAL_FAILURE(Open(file));
    EXPECT_EQ(GetBitrateText(), L"1411 kbps, 44100 Hz, Stereo");
    EXPECT_EQ(GetDurationText(), L"0:59");
    EXPECT_EQ(GetFileNameText(), L"tone.wav");
    EXPECT_EQ(Hear([] {
        SpeakStreamInfo();
        SpeakDuration();
        SpeakFileName();
    }), "1411 kbps, 44100 Hz, stereo, Duration: 59 seconds, Filename: tone.wav");

    const auto longFile = folder_ / "long.flac";
    RunOrFail({"sox", "-n", "-r", "8000", "-c", "1", longFile.string(), "trim", "0", "3725"});
    ASSERT_NO_FATAL_FAILURE(Open(longFile));
    EXPECT_EQ(Hear(SpeakDuration), "Duration: 1 hours, 2 minutes, 5 seconds");
    EXPECT_EQ(GetDurationText(), L"1:02:05");
    SetLanguage("fr");
    EXPECT_EQ(Hear(SpeakDuration), "Dur\xC3\xA9" "e : 1 heures, 2 minutes, 5 secondes");
}

TEST_F(TrackInfo, ANewItemIsAnnouncedByItsTags)
{
    AnnounceTrackChanges = true;
    const auto tagged = folder_ / "tagged.flac";
    ASSERT_NO_FATAL_FAILURE(MakeTaggedTone(tagged, {"-c:a", "flac", "-metadata", "title=Night Train", "-metadata",
        "artist=Ann Example"}));
    const auto plain = folder_ / "plain.flac";
    playbacktest::MakeTone(plain, 440, 1);
    Playlist = {tagged.wstring(), plain.wstring()};
    EXPECT_EQ(Hear([] { PlayTrackAt(0, true); }), "Ann Example - Night Train");
    EXPECT_EQ(Hear([] { PlayTrackAt(1, true); }), "plain.flac");
}

} // namespace
