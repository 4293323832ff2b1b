#include "playback/Id3v2Reader.h"

#include "platform/system/AnsiCodePage.h"
#include "platform/system/TextHelpers.h"
#include "playback/Id3v2Unpack.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

constexpr std::uint64_t HeaderSize = 10;
constexpr unsigned OldestVersion = 2; // three-letter ids, 6-byte frame headers
constexpr unsigned UnsynchronisationFlag = 0x80; // of the tag header
constexpr unsigned ExtendedHeaderFlag = 0x40;
// The format flags (a frame header's last byte) of version 3 and of version 4.
constexpr unsigned V3Compressed = 0x80;
constexpr unsigned V3Encrypted = 0x40;
constexpr unsigned V3Grouped = 0x20;
constexpr unsigned V4Grouped = 0x40;
constexpr unsigned V4Compressed = 0x08;
constexpr unsigned V4Encrypted = 0x04;
constexpr unsigned V4Unsynchronised = 0x02;
constexpr unsigned V4DataLength = 0x01;
// What a hostile compressed frame may cost. A text frame is a few hundred bytes, and no more of
// its text than one lookup gives is used, which in UTF-16 takes twice the bytes (the rest is room
// to spare); a chapter may hold pictures.
constexpr std::size_t MaxInflatedTextFrame = 4 * MaxId3v2Text;
// What one reading may inflate in all, the most one frame may among them: a tag of many frames
// that each inflate to their bound would otherwise cost gigabytes of work. Inflating 4 MiB takes
// about ten milliseconds.
constexpr std::size_t MaxInflatedTextReading = 4 * MaxInflatedTextFrame;
constexpr std::size_t MaxInflatedReading = 4 << 20;
constexpr unsigned MaxInflatedFramesPerReading = 1024;
constexpr unsigned char EncodingLatin1 = 0;
constexpr unsigned char EncodingUtf16Bom = 1;
constexpr unsigned char EncodingUtf16Be = 2;
constexpr unsigned char EncodingUtf8 = 3;
constexpr std::size_t CommentLanguageSize = 3;

unsigned ByteAt(std::string_view bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes[at]);
}

// Seven bits from each of four bytes, most significant first.
std::uint64_t Synchsafe32(std::string_view bytes, std::size_t at)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 7) | (ByteAt(bytes, at + i) & 0x7F);
    return value;
}

std::uint64_t FrameHeaderSize(unsigned version)
{
    return version <= OldestVersion ? 6 : 10;
}

bool IsFrameIdCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The frames of one walk: the area, where they end, and where the zero padding after the last
// frame starts (found once, when the walk first needs it).
struct FrameArea {
    FrameArea(std::string_view area, std::uint64_t areaEnd) : bytes(area), end(areaEnd) {}

    std::string_view bytes;
    std::uint64_t end;
    std::optional<std::uint64_t> paddingStart;

    std::uint64_t PaddingStart()
    {
        if (!paddingStart) {
            std::uint64_t at = end;
            while (at > 0 && bytes[at - 1] == '\0')
                --at;
            paddingStart = at;
        }
        return *paddingStart;
    }

    bool HoldsFrameIdAt(std::uint64_t at) const
    {
        return at + 4 <= end && std::all_of(bytes.begin() + at, bytes.begin() + at + 4, IsFrameIdCharacter);
    }
};

// Version 4 sizes are synchsafe; iTunes wrote them as plain numbers, as version 3 has them.
std::uint64_t FrameSize(const FrameArea& area, std::uint64_t frameStart, unsigned version, bool plainSizes)
{
    const std::string_view bytes = area.bytes;
    if (version <= OldestVersion)
        return (ByteAt(bytes, frameStart + 3) << 16) | (ByteAt(bytes, frameStart + 4) << 8) | ByteAt(bytes, frameStart + 5);
    return version < 4 || plainSizes ? Id3v2BigEndian32(bytes, frameStart + 4) : Synchsafe32(bytes, frameStart + 4);
}

// Whether version 4 frames sized this way lead from pos, each to the id of the next, to the
// padding or the end. A zero byte short of the padding is no clean end: a cover or a UTF-16
// text holds zeros where a size read the wrong way may land.
bool WalksCleanly(FrameArea& area, std::uint64_t pos, bool plainSizes)
{
    while (pos < area.PaddingStart()) {
        if (pos + 10 > area.end || !area.HoldsFrameIdAt(pos))
            return false;
        pos += 10 + FrameSize(area, pos, 4, plainSizes);
    }
    return pos <= area.end;
}

// Decided once for the whole area: text inside a frame (a "2009" in a comment) may read as a
// frame id where one reading of a single size lands, but not the whole way.
bool HasPlainSizes(FrameArea& area, std::uint64_t pos, unsigned version)
{
    return version >= 4 && !WalksCleanly(area, pos, false) && WalksCleanly(area, pos, true);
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
    if (version <= OldestVersion || (ByteAt(tag, 5) & ExtendedHeaderFlag) == 0)
        return HeaderSize;
    if (HeaderSize + 4 > end)
        return end;
    if (std::all_of(tag.begin() + HeaderSize, tag.begin() + HeaderSize + 4, IsFrameIdCharacter))
        return HeaderSize;
    return version < 4 ? HeaderSize + Id3v2BigEndian32(tag, 10) + 4 : HeaderSize + Synchsafe32(tag, 10);
}

// Text information frames and comments.
bool IsTextFrame(std::string_view frameId)
{
    return frameId.starts_with('T') || frameId == "COMM";
}

// Every stream inflated costs the budget what it gave, kept or not.
std::optional<std::string_view> Inflated(
    std::string_view compressed, std::size_t limit, Id3v2InflateBudget& budget, std::string& storage)
{
    if (budget.frames == 0 || budget.bytes == 0)
        return std::nullopt;
    --budget.frames;
    std::size_t produced = 0;
    std::optional<std::string> inflated = InflateZlib(compressed, std::min(limit, budget.bytes), produced);
    budget.bytes -= std::min(produced, budget.bytes);
    if (!inflated)
        return std::nullopt;
    storage = std::move(*inflated);
    return std::string_view(storage);
}

// How a frame is unpacked: its format flags, and what inflating it may cost.
struct Unpacking {
    unsigned flags;
    std::size_t inflateLimit;
    Id3v2InflateBudget& budget;
};

// Version 3 adds, in the order of their flags, the inflated size of a compressed frame (4 bytes),
// the encryption method and the group (a byte each) before the data.
std::optional<std::string_view> UnpackedVersion3(std::string_view body, const Unpacking& unpacking, std::string& storage)
{
    const unsigned flags = unpacking.flags;
    if (flags & V3Encrypted)
        return std::nullopt;
    const std::size_t added = ((flags & V3Compressed) ? 4 : 0) + ((flags & V3Grouped) ? 1 : 0);
    if (body.size() < added)
        return std::nullopt;
    body.remove_prefix(added);
    return (flags & V3Compressed) ? Inflated(body, unpacking.inflateLimit, unpacking.budget, storage) : body;
}

// Version 4 unsynchronises everything after the frame header, then adds the group, the
// encryption method and the data length (4 bytes, which a compressed frame should carry; older
// taggers left them out).
std::optional<std::string_view> UnpackedVersion4(
    std::string_view body, const Unpacking& unpacking, bool tagUnsynchronised, std::string& storage)
{
    const unsigned flags = unpacking.flags;
    if (flags & V4Encrypted)
        return std::nullopt;
    if (tagUnsynchronised || (flags & V4Unsynchronised)) {
        storage = WithoutUnsynchronisation(body);
        body = storage;
    }
    const bool compressed = (flags & V4Compressed) != 0;
    const std::size_t added = ((flags & V4Grouped) ? 1 : 0) + ((flags & V4DataLength) ? 4 : 0);
    if (body.size() < added)
        return std::nullopt;
    body.remove_prefix(added);
    if (!compressed)
        return body;
    std::string inflated;
    if (!Inflated(body, unpacking.inflateLimit, unpacking.budget, inflated))
        return std::nullopt;
    storage = std::move(inflated);
    return std::string_view(storage);
}

struct Walk {
    unsigned version = 0;
    std::string_view frameId;
    Id3v2InflateBudget& budget;
    bool zeroIdEnds = false;        // a zero id byte starts the padding (not so among sub-frames)
    bool tagUnsynchronised = false; // version 4: the tag header says every frame is
};

// The frame's data as its writer meant it, in storage when undoing the writer's steps changed
// it; nullopt for a frame that cannot be read (encrypted, damaged or too large compressed data).
std::optional<std::string_view> UnpackedBody(const Id3v2Frame& frame, unsigned flags, const Walk& walk, std::string& storage)
{
    const std::string_view body = frame.body;
    if (walk.version <= OldestVersion)
        return body;
    const Unpacking unpacking{flags, IsTextFrame(frame.id) ? MaxInflatedTextFrame : MaxInflatedReading, walk.budget};
    return walk.version < 4 ? UnpackedVersion3(body, unpacking, storage)
                            : UnpackedVersion4(body, unpacking, walk.tagUnsynchronised, storage);
}

// The frames with the walk's id from pos up to the area's end. An empty frame (some players
// write one first) is stepped over.
void WalkFrames(FrameArea area, std::uint64_t pos, const Walk& walk, const Id3v2FrameVisitor& visit)
{
    const std::uint64_t headerSize = FrameHeaderSize(walk.version);
    const bool plainSizes = HasPlainSizes(area, pos, walk.version);
    while (pos + headerSize <= area.end) {
        if (walk.zeroIdEnds && ByteAt(area.bytes, pos) == 0)
            return;
        const std::uint64_t size = FrameSize(area, pos, walk.version, plainSizes);
        if (pos + headerSize + size > area.end)
            return;
        const std::string_view id = FrameId(area.bytes, pos, walk.version);
        if (size != 0 && id == walk.frameId) {
            const unsigned flags = walk.version > OldestVersion ? ByteAt(area.bytes, pos + 9) : 0;
            std::string storage;
            const std::optional<std::string_view> body =
                UnpackedBody(Id3v2Frame{id, area.bytes.substr(pos + headerSize, size)}, flags, walk, storage);
            if (body && !body->empty() && !visit(Id3v2Frame{id, *body}))
                return;
        }
        pos += headerSize + size;
    }
}

constexpr std::string_view ValueSeparator = " / ";

// The values of a text frame (version 4 separates several artists by zeros) are joined for
// display, empty ones left out.
void AppendValue(std::string& joined, std::string_view value)
{
    if (value.empty())
        return;
    if (!joined.empty())
        joined += ValueSeparator;
    joined += value;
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
    return text.size() >= 2
        && ((ByteAt(text, 0) == 0xFE && ByteAt(text, 1) == 0xFF) || (ByteAt(text, 0) == 0xFF && ByteAt(text, 1) == 0xFE));
}

// Each value may carry its own byte-order mark; only a real mark (FE FF or FF FE) is skipped, so
// a first character such as U+FF08 survives. A value without a mark keeps the order of the one
// before it, little-endian for the first unless the encoding says big-endian.
std::string DecodeUtf16Values(std::string_view text, bool bigEndian, bool marksAllowed)
{
    std::string joined;
    for (std::string_view value : SplitAtZeroUnits(text)) {
        if (marksAllowed && StartsWithMark(value)) {
            bigEndian = ByteAt(value, 0) == 0xFE;
            value.remove_prefix(2);
        }
        AppendValue(joined, Utf16ToUtf8(value, bigEndian));
    }
    return joined;
}

// Empty values are left out, so a run of zeros is passed over in one step.
std::string DecodeSingleByteValues(std::string_view text, bool latin1)
{
    std::string joined;
    for (std::size_t start = text.find_first_not_of('\0'); start != std::string_view::npos;
         start = text.find_first_not_of('\0', start)) {
        const std::size_t end = std::min(text.find('\0', start), text.size());
        const std::string_view value = text.substr(start, end - start);
        if (latin1)
            AppendValue(joined, AnsiToUtf8(value));
        else
            AppendValue(joined, value);
        start = end;
    }
    return joined;
}

std::string DecodeFrameText(std::string_view body, bool marksInBigEndian)
{
    if (body.size() < 2)
        return {};
    const std::string_view text = body.substr(1);
    switch (ByteAt(body, 0)) {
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
    const bool wide = ByteAt(body, 0) == EncodingUtf16Bom || ByteAt(body, 0) == EncodingUtf16Be;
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
    const std::size_t descriptionEnd = text - (ByteAt(body, 0) == EncodingLatin1 || ByteAt(body, 0) == EncodingUtf8 ? 1 : 2);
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
    ForEachId3v2Frame(tag, "COMM", [&](const Id3v2Frame& frame) {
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
    return IsTagHeader(tag) ? ByteAt(tag, 3) : 0;
}

Id3v2InflateBudget Id3v2ReadingBudget(std::string_view frameId)
{
    return {IsTextFrame(frameId) ? MaxInflatedTextReading : MaxInflatedReading, MaxInflatedFramesPerReading};
}

void ForEachId3v2Frame(std::string_view tag, std::string_view frameId, const Id3v2FrameVisitor& visit)
{
    Id3v2InflateBudget budget = Id3v2ReadingBudget(frameId);
    ForEachId3v2Frame(tag, frameId, budget, visit);
}

void ForEachId3v2Frame(
    std::string_view tag, std::string_view frameId, Id3v2InflateBudget& budget, const Id3v2FrameVisitor& visit)
{
    if (!IsTagHeader(tag))
        return;
    const unsigned version = ByteAt(tag, 3);
    const bool unsynchronised = (ByteAt(tag, 5) & UnsynchronisationFlag) != 0;
    const Walk walk{version, frameId, budget, true, unsynchronised && version >= 4};
    const std::uint64_t end = TagEnd(tag);
    if (!unsynchronised || version >= 4) {
        WalkFrames(FrameArea{tag, end}, FirstFrameOffset(tag, version, end), walk, visit);
        return;
    }
    // Before version 4 the whole tag after its header is unsynchronised, frame headers included.
    const std::string whole =
        std::string(tag.substr(0, HeaderSize)) + WithoutUnsynchronisation(tag.substr(HeaderSize, end - HeaderSize));
    WalkFrames(FrameArea{whole, whole.size()}, FirstFrameOffset(whole, version, whole.size()), walk, visit);
}

void ForEachId3v2SubFrame(std::string_view area, unsigned version, std::string_view frameId,
    Id3v2InflateBudget& budget, const Id3v2FrameVisitor& visit)
{
    WalkFrames(FrameArea{area, area.size()}, 0, Walk{version, frameId, budget}, visit);
}

// A frame that should stand once may stand twice (two TPE1 frames of two taggers); each text
// comes once, as the values of one frame would.
std::string FindId3v2Frame(std::string_view tag, std::string_view frameId)
{
    if (frameId == "COMM")
        return CutUtf8(FindComment(tag), MaxId3v2Text);
    const bool firstOnly = frameId == "TRCK";
    std::vector<std::string> texts;
    std::string joined;
    ForEachId3v2Frame(tag, frameId, [&](const Id3v2Frame& frame) {
        std::string text = DecodeId3Text(frame.body);
        if (std::find(texts.begin(), texts.end(), text) == texts.end()) {
            AppendValue(joined, text);
            texts.push_back(std::move(text));
        }
        return joined.size() < MaxId3v2Text && !(firstOnly && !joined.empty());
    });
    return CutUtf8(std::move(joined), MaxId3v2Text);
}

std::string DecodeId3Text(std::string_view body)
{
    return DecodeFrameText(body, false);
}

std::uint32_t Id3v2BigEndian32(std::string_view bytes, std::size_t at)
{
    return (std::uint32_t{ByteAt(bytes, at)} << 24) | (ByteAt(bytes, at + 1) << 16) | (ByteAt(bytes, at + 2) << 8) |
        ByteAt(bytes, at + 3);
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian)
{
    std::wstring out;
    const auto unit = [&](std::size_t at) -> char32_t {
        return bigEndian ? (ByteAt(bytes, at) << 8) | ByteAt(bytes, at + 1) : (ByteAt(bytes, at + 1) << 8) | ByteAt(bytes, at);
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

std::string DecodeId3ChapterTitle(std::string_view body)
{
    return DecodeFrameText(body, true);
}

std::string Utf8OrAnsi(std::string_view text)
{
    return IsValidUtf8(text) ? std::string(text) : AnsiToUtf8(text);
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
