#include "playback/Id3v2Reader.h"

#include "platform/system/TextHelpers.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

constexpr std::uint64_t HeaderSize = 10;
constexpr unsigned OldestVersion = 2; // three-letter ids, 6-byte frame headers
constexpr unsigned ExtendedHeaderFlag = 0x40;
constexpr unsigned char EncodingLatin1 = 0;
constexpr unsigned char EncodingUtf16Bom = 1;
constexpr unsigned char EncodingUtf16Be = 2;
constexpr unsigned char EncodingUtf8 = 3;
constexpr std::size_t CommentLanguageSize = 3;

unsigned Byte(std::string_view bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes[at]);
}

// Seven bits from each of four bytes, most significant first.
std::uint64_t Synchsafe32(std::string_view bytes, std::size_t at)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 7) | (Byte(bytes, at + i) & 0x7F);
    return value;
}

std::uint64_t FrameHeaderSize(unsigned version)
{
    return version <= OldestVersion ? 6 : 10;
}

std::uint64_t FrameSize(std::string_view bytes, std::size_t frameStart, unsigned version)
{
    if (version <= OldestVersion)
        return (Byte(bytes, frameStart + 3) << 16) | (Byte(bytes, frameStart + 4) << 8) | Byte(bytes, frameStart + 5);
    return version < 4 ? Id3v2BigEndian32(bytes, frameStart + 4) : Synchsafe32(bytes, frameStart + 4);
}

struct OldFrameId {
    std::string_view old;
    std::string_view current;
};

// Version 2 ids under the names version 3 gave the same frames, so one lookup serves both.
constexpr OldFrameId OldFrameIds[] = {
    {"TT1", "TIT1"}, {"TT2", "TIT2"}, {"TT3", "TIT3"}, {"TP1", "TPE1"}, {"TP2", "TPE2"}, {"TP3", "TPE3"},
    {"TP4", "TPE4"}, {"TAL", "TALB"}, {"TYE", "TYER"}, {"TRK", "TRCK"}, {"TPA", "TPOS"}, {"TCO", "TCON"},
    {"COM", "COMM"}, {"TCM", "TCOM"}, {"TEN", "TENC"}, {"TLE", "TLEN"}, {"TDA", "TDAT"}, {"TIM", "TIME"},
    {"TBP", "TBPM"}, {"TCR", "TCOP"}, {"TPB", "TPUB"}, {"TXX", "TXXX"}, {"PIC", "APIC"}, {"TOR", "TORY"},
    {"TRD", "TRDA"}, {"TSS", "TSSE"}, {"TXT", "TEXT"}, {"ULT", "USLT"}, {"TLA", "TLAN"}, {"TKE", "TKEY"},
    {"TMT", "TMED"}, {"TOA", "TOPE"}, {"TOF", "TOFN"}, {"TOL", "TOLY"}, {"TOT", "TOAL"}, {"TRC", "TSRC"},
    {"TSI", "TSIZ"}, {"TFT", "TFLT"}, {"TDY", "TDLY"}, {"WXX", "WXXX"}, {"TCP", "TCMP"}, {"TS2", "TSO2"},
    {"TSA", "TSOA"}, {"TSC", "TSOC"}, {"TSP", "TSOP"}, {"TST", "TSOT"},
};

std::string_view FrameId(std::string_view bytes, std::size_t frameStart, unsigned version)
{
    if (version > OldestVersion)
        return bytes.substr(frameStart, 4);
    const std::string_view old = bytes.substr(frameStart, 3);
    for (const OldFrameId& id : OldFrameIds)
        if (id.old == old)
            return id.current;
    return old;
}

bool IsFrameIdCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsTagHeader(std::string_view tag)
{
    return tag.size() >= HeaderSize && tag.substr(0, 3) == "ID3";
}

// Where the tag ends: its declared size, or the view's end when the view is shorter.
std::uint64_t TagEnd(std::string_view tag)
{
    return std::min<std::uint64_t>(HeaderSize + Synchsafe32(tag, 6), tag.size());
}

// Version 3 counts the extended header without its size field, version 4 with it. Some taggers
// set the flag without writing the header; no extended header's size reads as a frame id, so
// a frame id where the size should be means the frames start at once.
std::uint64_t FirstFrameOffset(std::string_view tag, unsigned version, std::uint64_t end)
{
    if (version <= OldestVersion || (Byte(tag, 5) & ExtendedHeaderFlag) == 0)
        return HeaderSize;
    if (HeaderSize + 4 > end)
        return end;
    if (std::all_of(tag.begin() + HeaderSize, tag.begin() + HeaderSize + 4, IsFrameIdCharacter))
        return HeaderSize;
    return version < 4 ? HeaderSize + Id3v2BigEndian32(tag, 10) + 4 : HeaderSize + Synchsafe32(tag, 10);
}

// Frames from pos up to end; a zero id byte ends the walk only where the caller says padding may
// start. An empty frame (some players write one first) is stepped over.
void WalkFrames(std::string_view area, std::uint64_t pos, std::uint64_t end, unsigned version, bool zeroIdEnds,
    const Id3v2FrameVisitor& visit)
{
    const std::uint64_t headerSize = FrameHeaderSize(version);
    while (pos + headerSize <= end) {
        if (zeroIdEnds && Byte(area, pos) == 0)
            return;
        const std::uint64_t size = FrameSize(area, pos, version);
        if (pos + headerSize + size > end)
            return;
        const Id3v2Frame frame{FrameId(area, pos, version), area.substr(pos + headerSize, size)};
        if (size != 0 && !visit(frame))
            return;
        pos += headerSize + size;
    }
}

constexpr std::string_view ValueSeparator = " / ";

// The values of a text frame (version 4 separates several artists by zeros), empty ones left out,
// joined for display.
std::string JoinValues(const std::vector<std::string>& values)
{
    std::string joined;
    for (const std::string& value : values) {
        if (value.empty())
            continue;
        if (!joined.empty())
            joined += ValueSeparator;
        joined += value;
    }
    return joined;
}

std::vector<std::string_view> SplitAtZeroBytes(std::string_view text)
{
    std::vector<std::string_view> values;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\0', start), text.size());
        values.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return values;
}

// Split at zero code units; an odd last byte belongs to no unit and is dropped.
std::vector<std::string_view> SplitAtZeroUnits(std::string_view text)
{
    std::vector<std::string_view> values;
    std::size_t start = 0;
    for (std::size_t at = 0; at + 2 <= text.size(); at += 2) {
        if (text[at] == '\0' && text[at + 1] == '\0') {
            values.push_back(text.substr(start, at - start));
            start = at + 2;
        }
    }
    values.push_back(text.substr(start, (text.size() - start) & ~std::size_t{1}));
    return values;
}

bool StartsWithMark(std::string_view text)
{
    return text.size() >= 2 && ((Byte(text, 0) == 0xFE && Byte(text, 1) == 0xFF) || (Byte(text, 0) == 0xFF && Byte(text, 1) == 0xFE));
}

// Each value may carry its own byte-order mark; only a real mark (FE FF or FF FE) is skipped, so
// a first character such as U+FF08 survives. A value without a mark keeps the order of the one
// before it, little-endian for the first unless the encoding says big-endian.
std::string DecodeUtf16Values(std::string_view text, bool bigEndian, bool marksAllowed)
{
    std::vector<std::string> values;
    for (std::string_view value : SplitAtZeroUnits(text)) {
        if (marksAllowed && StartsWithMark(value)) {
            bigEndian = Byte(value, 0) == 0xFE;
            value.remove_prefix(2);
        }
        values.push_back(Utf16ToUtf8(value, bigEndian));
    }
    return JoinValues(values);
}

std::string DecodeSingleByteValues(std::string_view text, bool latin1)
{
    std::vector<std::string> values;
    for (const std::string_view value : SplitAtZeroBytes(text))
        values.push_back(latin1 ? Latin1ToUtf8(value) : std::string(value));
    return JoinValues(values);
}

std::string DecodeFrameText(std::string_view body, bool marksInBigEndian)
{
    if (body.size() < 2)
        return {};
    const std::string_view text = body.substr(1);
    switch (Byte(body, 0)) {
    case EncodingLatin1: return DecodeSingleByteValues(text, true);
    case EncodingUtf16Bom: return DecodeUtf16Values(text, false, true);
    case EncodingUtf16Be: return DecodeUtf16Values(text, true, marksInBigEndian);
    case EncodingUtf8: return DecodeSingleByteValues(text, false);
    default: return {};
    }
}

// The offset past the zero that ends a comment's description, 0 when it has no end.
std::size_t CommentTextOffset(std::string_view body)
{
    const bool wide = Byte(body, 0) == EncodingUtf16Bom || Byte(body, 0) == EncodingUtf16Be;
    const std::size_t step = wide ? 2 : 1;
    for (std::size_t at = 1 + CommentLanguageSize; at + step <= body.size(); at += step) {
        if (body[at] == '\0' && (!wide || body[at + 1] == '\0'))
            return at + step;
    }
    return 0;
}

struct Comment {
    std::string description;
    std::string text;
};

std::optional<Comment> ReadComment(std::string_view body)
{
    if (body.empty())
        return std::nullopt;
    const std::size_t text = CommentTextOffset(body);
    if (text == 0)
        return std::nullopt;
    const std::string encoding(1, body[0]);
    const std::size_t descriptionStart = 1 + CommentLanguageSize;
    const std::size_t descriptionEnd = text - (Byte(body, 0) == EncodingLatin1 || Byte(body, 0) == EncodingUtf8 ? 1 : 2);
    return Comment{DecodeId3Text(encoding + std::string(body.substr(descriptionStart, descriptionEnd - descriptionStart))),
        DecodeId3Text(encoding + std::string(body.substr(text)))};
}

// The comment a listener means: one without a description, else the first whose description is
// not one of iTunes' private records ("iTunNORM" volume data, "iTunes_CDDB_..." numbers).
std::string FindComment(std::string_view tag)
{
    std::optional<std::string> described;
    std::string plain;
    bool found = false;
    ForEachId3v2Frame(tag, [&](const Id3v2Frame& frame) {
        if (frame.id != "COMM")
            return true;
        const std::optional<Comment> comment = ReadComment(frame.body);
        if (!comment)
            return true;
        if (comment->description.empty()) {
            plain = comment->text;
            found = true;
            return false;
        }
        if (!described && !comment->description.starts_with("iTun"))
            described = comment->text;
        return true;
    });
    return found ? plain : described.value_or(std::string());
}

} // namespace

unsigned Id3v2Version(std::string_view tag)
{
    return IsTagHeader(tag) ? Byte(tag, 3) : 0;
}

void ForEachId3v2Frame(std::string_view tag, const Id3v2FrameVisitor& visit)
{
    if (!IsTagHeader(tag))
        return;
    const unsigned version = Byte(tag, 3);
    const std::uint64_t end = TagEnd(tag);
    WalkFrames(tag, FirstFrameOffset(tag, version, end), end, version, true, visit);
}

void ForEachId3v2SubFrame(std::string_view area, unsigned version, const Id3v2FrameVisitor& visit)
{
    WalkFrames(area, 0, area.size(), version, false, visit);
}

std::string FindId3v2Frame(std::string_view tag, std::string_view frameId)
{
    if (frameId == "COMM")
        return FindComment(tag);
    std::string text;
    ForEachId3v2Frame(tag, [&](const Id3v2Frame& frame) {
        if (frame.id != frameId)
            return true;
        text = DecodeId3Text(frame.body);
        return false;
    });
    return text;
}

std::string DecodeId3Text(std::string_view body)
{
    return DecodeFrameText(body, false);
}

std::uint32_t Id3v2BigEndian32(std::string_view bytes, std::size_t at)
{
    return (std::uint32_t{Byte(bytes, at)} << 24) | (Byte(bytes, at + 1) << 16) | (Byte(bytes, at + 2) << 8) |
        Byte(bytes, at + 3);
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian)
{
    std::wstring out;
    const auto unit = [&](std::size_t at) -> char32_t {
        return bigEndian ? (Byte(bytes, at) << 8) | Byte(bytes, at + 1) : (Byte(bytes, at + 1) << 8) | Byte(bytes, at);
    };
    for (std::size_t at = 0; at + 2 <= bytes.size(); at += 2) {
        const char32_t first = unit(at);
        if (first == 0)
            break;
        if (first >= 0xD800 && first < 0xDC00 && at + 4 <= bytes.size()) {
            const char32_t second = unit(at + 2);
            if (second >= 0xDC00 && second < 0xE000) {
                out += static_cast<wchar_t>(0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
                at += 2;
                continue;
            }
        }
        out += static_cast<wchar_t>(first >= 0xD800 && first < 0xE000 ? ReplacementCharacter : first);
    }
    return WideToUtf8(out);
}

// Each byte is the code point of the same number; the text ends at its first zero, as every
// converted tag text does.
std::string Latin1ToUtf8(std::string_view bytes)
{
    std::wstring wide;
    for (const char c : bytes)
        wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return WideToUtf8(wide);
}

std::string DecodeId3ChapterTitle(std::string_view body)
{
    return DecodeFrameText(body, true);
}

std::string Utf8OrLatin1(std::string_view text)
{
    return IsValidUtf8(text) ? std::string(text) : Latin1ToUtf8(text);
}

std::string_view Id3v2BlockView(const char* block)
{
    if (block == nullptr)
        return {};
    const std::string_view header(block, HeaderSize);
    if (!IsTagHeader(header))
        return {};
    return std::string_view(block, HeaderSize + Synchsafe32(header, 6));
}
