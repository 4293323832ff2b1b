#include "online/FeedText.h"

#include "online/HtmlNamedReferences.h"
#include "platform/system/TextHelpers.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <optional>

namespace {

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";

// The characters of Windows-1252 from 0x80 to 0x9F; its five holes read as the Latin-1 controls.
constexpr std::array<char32_t, 32> Windows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D,
    0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A,
    0x0153, 0x009D, 0x017E, 0x0178,
};

void AppendAsUtf8(std::string& out, char32_t c)
{
    out += WideToUtf8(std::wstring(1, static_cast<wchar_t>(c)));
}

// A numeric reference to 128-159 means the Windows-1252 character of that code, as browsers read it.
char32_t Windows1252Meaning(char32_t c)
{
    return c >= 0x80 && c < 0xA0 ? Windows1252High[c - 0x80] : c;
}

// What a reference stands for: one character, or two for a few of the named ones.
struct ReferencedText {
    char32_t first = 0;
    char32_t second = 0;
    std::size_t length = 0; // of the reference, from '&' to ';'
};

// "&nbsp;" reads as a plain space, as in descriptions: titles are spoken and searched.
std::optional<ReferencedText> NamedCharacters(std::string_view name)
{
    if (name == "nbsp")
        return ReferencedText{' '};
    const HtmlNamedReference* reference = FindHtmlNamedReference(name);
    if (reference == nullptr)
        return std::nullopt;
    return ReferencedText{reference->first, reference->second};
}

std::optional<ReferencedText> NumericCharacter(std::string_view digits)
{
    const bool hex = !digits.empty() && (digits[0] == 'x' || digits[0] == 'X');
    if (hex)
        digits.remove_prefix(1);
    unsigned long value = 0;
    const auto [stop, fault] = std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
    if (digits.empty() || fault != std::errc() || stop != digits.data() + digits.size() || value == 0 || value > 0x10FFFF
        || (value >= 0xD800 && value < 0xE000))
        return std::nullopt;
    return ReferencedText{Windows1252Meaning(static_cast<char32_t>(value))};
}

// The characters of the reference at the start of text ("&name;" or "&#...;").
std::optional<ReferencedText> ReferenceAt(std::string_view text)
{
    const std::size_t end = text.substr(0, LongestHtmlReferenceName + 2).find(';');
    if (end == std::string_view::npos || end < 2)
        return std::nullopt;
    const std::string_view inside = text.substr(1, end - 1);
    std::optional<ReferencedText> referenced =
        inside[0] == '#' ? NumericCharacter(inside.substr(1)) : NamedCharacters(inside);
    if (referenced)
        referenced->length = end + 1;
    return referenced;
}

// The value after name= in text: quoted, or up to a blank or ';'.
std::string ParameterValue(std::string_view text, std::string_view name)
{
    const std::string lower = AsciiLowered(text);
    const std::size_t at = lower.find(name);
    if (at == std::string::npos)
        return {};
    std::string_view value = text.substr(at + name.size());
    const char quote = !value.empty() && (value[0] == '"' || value[0] == '\'') ? value[0] : '\0';
    if (quote != '\0') {
        value.remove_prefix(1);
        return AsciiLowered(value.substr(0, value.find(quote)));
    }
    return AsciiLowered(value.substr(0, value.find_first_of(" \t;?>")));
}

std::string DeclaredEncoding(std::string_view bytes, std::string_view contentType)
{
    std::string charset = ParameterValue(contentType, "charset=");
    if (!charset.empty())
        return charset;
    if (!bytes.starts_with("<?xml"))
        return {};
    const std::string_view declaration = bytes.substr(0, std::min(bytes.find("?>"), std::size_t{256}));
    return ParameterValue(declaration, "encoding=");
}

bool IsLatin1Label(const std::string& encoding)
{
    static constexpr std::string_view labels[] = {"iso-8859-1", "iso8859-1", "iso_8859-1", "latin1", "latin-1",
        "l1", "us-ascii", "ascii", "windows-1252", "cp1252", "x-cp1252", "iso-ir-100", "ibm819", "cp819"};
    return std::find(std::begin(labels), std::end(labels), encoding) != std::end(labels);
}

bool IsUtf8Label(const std::string& encoding)
{
    return encoding.empty() || encoding == "utf-8" || encoding == "utf8";
}

// Windows-1252 text has a bad byte for nearly every letter beyond ASCII and makes a whole UTF-8
// sequence of two or more bytes only by accident (a capital with an accent before a symbol:
// "\xC2\xA0"); UTF-8 text with a stray byte has few. Undeclared text needs more whole sequences
// than bad bytes to read as UTF-8.
bool UndeclaredReadsAsUtf8(std::string_view bytes)
{
    const Utf8Census census = CensusOfUtf8(bytes);
    return census.multibyte > census.invalid;
}

void AppendWindows1252(std::string& out, unsigned char byte)
{
    if (byte < 0x80)
        out += static_cast<char>(byte);
    else
        AppendAsUtf8(out, byte < 0xA0 ? Windows1252High[byte - 0x80] : byte);
}

std::string Windows1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (const char c : bytes)
        AppendWindows1252(out, static_cast<unsigned char>(c));
    return out;
}

// How many bytes the UTF-8 sequence its lead byte starts would have; 1 for ASCII and for a byte
// that starts none.
std::size_t AnnouncedLength(unsigned char lead)
{
    if (lead >= 0xC0 && lead < 0xE0)
        return 2;
    if (lead >= 0xE0 && lead < 0xF0)
        return 3;
    return lead >= 0xF0 && lead < 0xF8 ? 4 : 1;
}

// Feeds declared UTF-8 mix in Windows-1252 (a quote pasted from a word processor) and cut
// descriptions by bytes, in the middle of a character: each whole UTF-8 sequence is kept and
// only the bytes that are no part of one read as Windows-1252, so that a cut costs only itself.
std::string Utf8WithStrayBytesAsWindows1252(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (std::size_t at = 0; at < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        const std::string_view sequence = bytes.substr(at, AnnouncedLength(lead));
        if (sequence.size() > 1 && IsValidUtf8(sequence)) {
            out += sequence;
            at += sequence.size();
        } else {
            AppendWindows1252(out, lead);
            ++at;
        }
    }
    return out;
}

// Through the C library's converter; a byte it cannot read becomes U+FFFD. Nothing when the
// library does not know the encoding.
std::optional<std::string> ConvertedToUtf8(std::string_view bytes, const std::string& encoding)
{
    const iconv_t converter = iconv_open("UTF-8", encoding.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string out;
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char buffer[4096];
    while (inLeft > 0) {
        char* to = buffer;
        std::size_t toLeft = sizeof buffer;
        const std::size_t done = iconv(converter, &in, &inLeft, &to, &toLeft);
        out.append(buffer, static_cast<std::size_t>(to - buffer));
        if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
            AppendAsUtf8(out, ReplacementCharacter);
            ++in;
            --inLeft;
        }
    }
    iconv_close(converter);
    return out;
}

} // namespace

std::string FeedTextAsUtf8(std::string_view bytes, std::string_view contentType)
{
    if (bytes.starts_with(Utf8Mark))
        return std::string(bytes.substr(Utf8Mark.size()));
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
        return ConvertedToUtf8(bytes, "UTF-16").value_or(std::string());
    const std::string encoding = DeclaredEncoding(bytes, contentType);
    if (IsUtf8Label(encoding) && IsValidUtf8(bytes))
        return std::string(bytes);
    if (!encoding.empty() && IsUtf8Label(encoding))
        return Utf8WithStrayBytesAsWindows1252(bytes);
    // A stray byte in text that reads as UTF-8 otherwise costs only itself.
    if (encoding.empty() && UndeclaredReadsAsUtf8(bytes))
        return RepairedUtf8(bytes);
    if (IsUtf8Label(encoding) || IsLatin1Label(encoding))
        return Windows1252ToUtf8(bytes);
    std::optional<std::string> converted = ConvertedToUtf8(bytes, encoding);
    return converted ? std::move(*converted) : Windows1252ToUtf8(bytes);
}

std::string DecodeHtmlReferences(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto reference = text[at] == '&' ? ReferenceAt(text.substr(at)) : std::nullopt;
        if (reference) {
            AppendAsUtf8(out, reference->first);
            if (reference->second != 0)
                AppendAsUtf8(out, reference->second);
            at += reference->length - 1;
        } else {
            out += text[at];
        }
    }
    return out;
}

std::string WithWindows1252Meanings(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        // U+0080 to U+009F are written C2 80 to C2 9F, and C2 is never the inside of a sequence.
        const auto next = at + 1 < utf8.size() ? static_cast<unsigned char>(utf8[at + 1]) : 0;
        if (static_cast<unsigned char>(utf8[at]) == 0xC2 && next >= 0x80 && next < 0xA0) {
            AppendAsUtf8(out, Windows1252High[next - 0x80]);
            ++at;
        } else {
            out += utf8[at];
        }
    }
    return out;
}
