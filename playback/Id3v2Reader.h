#pragma once
// ID3v2 tags as the audio library hands them over: the whole tag, header included. Every walk
// stays inside the view it is given and inside the size the tag declares, whichever ends first,
// so a damaged tag yields what lies before the damage and nothing after it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct Id3v2Frame {
    std::string_view id;   // four bytes; a version 2 id under its version 3 name ("TT2" as "TIT2")
    std::string_view body; // the frame's data: after its header (6 bytes in version 2, else 10), unpacked
};

// Called for each frame in order; returning false ends the walk.
using Id3v2FrameVisitor = std::function<bool(const Id3v2Frame& frame)>;

// The tag's major version (byte 3), 0 when the view does not begin with a tag header.
unsigned Id3v2Version(std::string_view tag);

// The most bytes of text that one lookup gives: a tag's text is shown, spoken and stored.
inline constexpr std::size_t MaxId3v2Text = 64 << 10;

// What one reading of a tag may inflate, whatever its frames hold: so many bytes in all, in so
// many compressed frames. A compressed frame past either is skipped; frames that need no
// inflating are still read. A tag of thousands of small frames that each inflate to their bound
// so costs little more than reading its bytes.
struct Id3v2InflateBudget {
    std::size_t bytes;
    unsigned frames;
};
// A reading of text frames (an id that begins with T, or COMM) may inflate four of them at their
// bound, a reading of other frames 4 MiB; either 1024 frames.
Id3v2InflateBudget Id3v2ReadingBudget(std::string_view frameId);

// The frames with this id, in order, after the extended header when there is one. A zero byte
// where a frame id should start or a frame that would pass the tag's end ends the walk. Each body
// comes as its writer meant it: unsynchronisation undone (of the whole tag before version 4, of
// the frame or of every frame in version 4), the added group, encryption and data-length bytes
// left out, compressed data inflated; empty, encrypted and undecodable frames are skipped, as is
// compressed data that would inflate past 4 * MaxId3v2Text bytes in a text frame or past 4 MiB
// in another, or past what remains of the budget. A body may live only for the visit. Version 4
// frame sizes are read as synchsafe numbers, or as plain ones (as iTunes wrote them) when only
// that reading leads from frame to frame through the whole tag, to zero padding up to its end
// or to the end itself.
void ForEachId3v2Frame(std::string_view tag, std::string_view frameId, const Id3v2FrameVisitor& visit);
// The same on the budget given, which one reading of a tag's frames and of their sub-frames shares.
void ForEachId3v2Frame(
    std::string_view tag, std::string_view frameId, Id3v2InflateBudget& budget, const Id3v2FrameVisitor& visit);
// The frames with this id packed inside another frame's body (a chapter's sub-frames), sized as
// the tag's version sizes its frames; a frame that would pass the area's end ends the walk.
void ForEachId3v2SubFrame(std::string_view area, unsigned version, std::string_view frameId,
    Id3v2InflateBudget& budget, const Id3v2FrameVisitor& visit);

// The text of the frames with exactly this id, as UTF-8; a frame repeated with other text adds
// its text as one more value, until MaxId3v2Text bytes, where the text is cut at a character.
// A track number is one: "TRCK" gives the first frame's text alone.
// "COMM" gives the comment text of the first comment without a description, else of the first
// whose description does not begin "iTun". Empty when there is no such frame.
std::string FindId3v2Frame(std::string_view tag, std::string_view frameId);

// A text frame's body: the encoding byte, then the text (Latin-1, read as Windows-1252 since
// writers put its quotes and euro sign in Latin-1 text; UTF-16 with a byte-order mark, UTF-16
// big-endian, UTF-8), as UTF-8. Several values separated by zeros are joined by " / ".
std::string DecodeId3Text(std::string_view body);

// A chapter's TIT2 body. As other text frames, but a byte-order mark is honoured in encoding 2 as
// well.
std::string DecodeId3ChapterTitle(std::string_view body);

// The big-endian 32-bit number at the offset; the caller checks that 4 bytes are there.
std::uint32_t Id3v2BigEndian32(std::string_view bytes, std::size_t at);

// 16-bit units, up to the first zero unit or the end, as UTF-8. A lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian);
// The text itself when it is valid UTF-8, else the text read as Windows-1252 (AnsiToUtf8): older
// tags and radio stations write it without saying so.
std::string Utf8OrAnsi(std::string_view text);

// The view of a block as the audio library returns it: exactly the size the tag declares in its
// header. The library pads the block with zero bytes past that size; the block is null or begins
// with a complete header.
std::string_view Id3v2BlockView(const char* block);
