#pragma once
// Tag blocks read from local files, in the layouts the program's tag and chapter readers parse.
// Each call reads the file afresh (the whole tag, which cover art can make megabytes), keeps no
// state and is safe on any thread; a caller that hands out pointers into a block keeps it.
#include <cstddef>
#include <optional>
#include <string>

// The tag kinds a local file can answer, by the numbers the program asks for them with.
enum FileTagKind : unsigned {
    FileTagId3v1 = 0,           // the 128-byte ID3v1 block at the file's end, from "TAG" on
    FileTagId3v2 = 1,           // the ID3v2 tag (at the start, in a WAV or AIFF chunk, where a DSF
                                // header points), header included, zero-padded
    FileTagVorbisComments = 2,  // Ogg Vorbis, Ogg Opus, Ogg FLAC and FLAC comments
    FileTagApe = 6,             // APEv2 items (MP3, Monkey's Audio, WavPack, Musepack)
    FileTagMp4 = 7,             // MP4 and M4A items
    FileTagAsf = 8,             // WMA and other ASF attributes
    FileTagMediaFoundation = 13, // never present: no file is decoded through Media Foundation here
    FileTagRiffInfo = 0x100,    // the LIST INFO chunk of WAV files
};

// The zero bytes that follow an ID3v2 block past its declared end: its readers are given no
// length, so a reader that trusts a size field a little too far still lands on zeros.
constexpr std::size_t Id3v2BlockPadding = 4096;

// Returns the block of the given kind, or nullopt when the file has no such tag, cannot be read,
// is not a regular file, or its tag is corrupt or cut short. Every kind except the two ID3 ones
// is a key-value list: "KEY=value" strings, each ended by a NUL, the list ended by one more NUL
// (an empty string); a tag without items gives nullopt. Vorbis comments keep their keys exactly
// as the file spells them; the other lists name items the way the program looks them up (TITLE,
// ARTIST, ALBUM, DATE, TRACKNUMBER, GENRE, COMMENT, DESCRIPTION), other items by their own names.
std::optional<std::string> ReadFileTagBlock(const std::string& utf8Path, unsigned tagKind);
