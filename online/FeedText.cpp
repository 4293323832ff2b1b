#include "online/FeedText.h"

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

// The named references: the XML five, HTML's Latin-1 names in code order from U+00A0, and the
// punctuation and signs feeds use most.
constexpr std::string_view Latin1Names[] = {"nbsp", "iexcl", "cent", "pound", "curren", "yen", "brvbar", "sect",
    "uml", "copy", "ordf", "laquo", "not", "shy", "reg", "macr", "deg", "plusmn", "sup2", "sup3", "acute", "micro",
    "para", "middot", "cedil", "sup1", "ordm", "raquo", "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute",
    "Acirc", "Atilde", "Auml", "Aring", "AElig", "Ccedil", "Egrave", "Eacute", "Ecirc", "Euml", "Igrave", "Iacute",
    "Icirc", "Iuml", "ETH", "Ntilde", "Ograve", "Oacute", "Ocirc", "Otilde", "Ouml", "times", "Oslash", "Ugrave",
    "Uacute", "Ucirc", "Uuml", "Yacute", "THORN", "szlig", "agrave", "aacute", "acirc", "atilde", "auml", "aring",
    "aelig", "ccedil", "egrave", "eacute", "ecirc", "euml", "igrave", "iacute", "icirc", "iuml", "eth", "ntilde",
    "ograve", "oacute", "ocirc", "otilde", "ouml", "divide", "oslash", "ugrave", "uacute", "ucirc", "uuml", "yacute",
    "thorn", "yuml"};

struct NamedReference {
    std::string_view name;
    char32_t character;
};

constexpr NamedReference OtherNames[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''},
    {"OElig", 0x152}, {"oelig", 0x153}, {"Scaron", 0x160}, {"scaron", 0x161}, {"Yuml", 0x178}, {"fnof", 0x192},
    {"circ", 0x2C6}, {"tilde", 0x2DC}, {"ensp", 0x2002}, {"emsp", 0x2003}, {"thinsp", 0x2009}, {"ndash", 0x2013},
    {"mdash", 0x2014}, {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"sbquo", 0x201A}, {"ldquo", 0x201C},
    {"rdquo", 0x201D}, {"bdquo", 0x201E}, {"dagger", 0x2020}, {"Dagger", 0x2021}, {"bull", 0x2022},
    {"hellip", 0x2026}, {"permil", 0x2030}, {"prime", 0x2032}, {"Prime", 0x2033}, {"lsaquo", 0x2039},
    {"rsaquo", 0x203A}, {"euro", 0x20AC}, {"trade", 0x2122}, {"larr", 0x2190}, {"rarr", 0x2192}, {"hearts", 0x2665}};

void AppendAsUtf8(std::string& out, char32_t c)
{
    out += WideToUtf8(std::wstring(1, static_cast<wchar_t>(c)));
}

// "&nbsp;" reads as a plain space, as in descriptions: titles are spoken and searched.
std::optional<char32_t> NamedCharacter(std::string_view name)
{
    if (name == "nbsp")
        return ' ';
    const auto latin1 = std::find(std::begin(Latin1Names), std::end(Latin1Names), name);
    if (latin1 != std::end(Latin1Names))
        return static_cast<char32_t>(0xA0 + (latin1 - std::begin(Latin1Names)));
    for (const NamedReference& reference : OtherNames)
        if (reference.name == name)
            return reference.character;
    return std::nullopt;
}

std::optional<char32_t> NumericCharacter(std::string_view digits)
{
    const bool hex = !digits.empty() && (digits[0] == 'x' || digits[0] == 'X');
    if (hex)
        digits.remove_prefix(1);
    unsigned long value = 0;
    const auto [stop, fault] = std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
    if (digits.empty() || fault != std::errc() || stop != digits.data() + digits.size() || value == 0 || value > 0x10FFFF
        || (value >= 0xD800 && value < 0xE000))
        return std::nullopt;
    return static_cast<char32_t>(value);
}

// The character of the reference at the start of text ("&name;" or "&#...;") and its length.
std::optional<std::pair<char32_t, std::size_t>> ReferenceAt(std::string_view text)
{
    const std::size_t end = text.substr(0, 12).find(';');
    if (end == std::string_view::npos || end < 2)
        return std::nullopt;
    const std::string_view inside = text.substr(1, end - 1);
    const std::optional<char32_t> character =
        inside[0] == '#' ? NumericCharacter(inside.substr(1)) : NamedCharacter(inside);
    if (!character)
        return std::nullopt;
    return std::pair{*character, end + 1};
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

std::string Windows1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
            out += c;
        else
            AppendAsUtf8(out, byte < 0xA0 ? Windows1252High[byte - 0x80] : byte);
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
            at += reference->second - 1;
        } else {
            out += text[at];
        }
    }
    return out;
}
