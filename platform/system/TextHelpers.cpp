/*
 * Conversions between UTF-8 and wide text, UTF-8 checking and repair, and small string utilities.
 * A single decoder, DecodeOne, drives all the UTF-8 readers, which differ only in what they do
 * with the valid flag it sets. AppendUtf8 is the shared encoder. The UTF-8 control filter scans
 * bytes first and decodes, filters and re-encodes only when a control byte is present.
 */
#include "platform/system/TextHelpers.h"

#include <algorithm>
#include <cwctype>
#include <iterator>
#include <limits>

namespace {

// Cuts the view at its first zero; with none, find gives npos and substr keeps the whole view.
std::string_view UpToZero(std::string_view text)
{
    return text.substr(0, text.find('\0'));
}

std::wstring_view UpToZero(std::wstring_view text)
{
    return text.substr(0, text.find(L'\0'));
}

// Decodes one UTF-8 sequence at text[pos]; advances pos past what was consumed. Overlong forms,
// surrogates, values past U+10FFFF and truncated sequences yield U+FFFD for their first byte.
char32_t DecodeOne(std::string_view text, size_t& pos, bool& valid)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    valid = true;
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    // The lead byte's top bits give the length, and minimum is the smallest value that length may
    // carry, so E0 80 80 (value 0) is refused as overlong.
    int extra = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, value = lead & 0x07, minimum = 0x10000;
    } else {
        // A stray continuation byte (10xxxxxx), or F8 and above, cannot start a sequence.
        valid = false;
        ++pos;
        return ReplacementCharacter;
    }
    // Example: with E2 82 at the very end, pos + 2 reaches text.size(), so only the lead is
    // consumed; the next call meets 82 as a lone continuation byte.
    if (pos + extra >= text.size()) {
        valid = false;
        ++pos;
        return ReplacementCharacter;
    }
    for (int i = 1; i <= extra; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80) {
            valid = false;
            ++pos;
            return ReplacementCharacter;
        }
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then (0x82 << 6) |
        // 0x2C = 0x20AC.
        value = (value << 6) | (next & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        valid = false;
        ++pos;
        return ReplacementCharacter;
    }
    pos += extra + 1;
    return value;
}

void AppendUtf8(std::string& out, char32_t c)
{
    // Values UTF-8 cannot carry (surrogates, past U+10FFFF) are written as U+FFFD, so every branch
    // below emits a well-formed sequence.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = ReplacementCharacter;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool CStringStartsWithNoCase(const wchar_t* text, std::wstring_view prefix)
{
    for (size_t i = 0; i < prefix.size(); ++i) {
        // Only text is lowered, so the prefix must be given in lower case; the zero test ends the
        // walk at the end of a text shorter than the prefix.
        if (text[i] == L'\0' || std::towlower(static_cast<wint_t>(text[i])) != static_cast<wint_t>(prefix[i]))
            return false;
    }
    return true;
}

} // namespace

std::wstring FormatDuration(double seconds)
{
    // Whole seconds in a 32-bit count; a damaged header can claim more than it holds.
    constexpr int Longest = std::numeric_limits<int>::max();
    // Clamping before the cast keeps it defined, and NaN fails both comparisons, so it becomes 0.
    // Example: 3725.9 truncates to 3725, shown as "1:02:05"; 125 shows as "2:05".
    const int total = seconds >= Longest ? Longest : seconds > 0 ? static_cast<int>(seconds) : 0;
    wchar_t buffer[32];
    if (total < 3600)
        swprintf(buffer, 32, L"%d:%02d", total / 60, total % 60);
    else
        swprintf(buffer, 32, L"%d:%02d:%02d", total / 3600, (total % 3600) / 60, total % 60);
    return buffer;
}

std::wstring GetFileNamePart(std::wstring_view path)
{
    const size_t separator = path.find_last_of(L"/\\");
    if (separator == std::wstring_view::npos)
        return std::wstring(path);
    return std::wstring(path.substr(separator + 1));
}

std::wstring Utf8ToWide(std::string_view utf8)
{
    const std::string_view text = UpToZero(utf8);
    std::wstring out;
    out.reserve(text.size());
    bool valid = true;
    for (size_t pos = 0; pos < text.size();)
        out += static_cast<wchar_t>(DecodeOne(text, pos, valid));
    return out;
}

std::string CutUtf8(std::string text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    std::size_t end = maxBytes;
    // text[maxBytes] exists because the text is longer, and stepping back over continuation bytes
    // lands on the start of the split character. Example: "aé" (61 C3 A9) with maxBytes 2 backs up
    // to 1 and returns "a".
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

bool IsValidUtf8(std::string_view utf8)
{
    bool valid = true;
    for (size_t pos = 0; pos < utf8.size() && valid;)
        DecodeOne(utf8, pos, valid);
    return valid;
}

std::string RepairedUtf8(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    bool valid = true;
    for (size_t pos = 0; pos < utf8.size();) {
        const size_t start = pos;
        const char32_t c = DecodeOne(utf8, pos, valid);
        // A valid sequence is copied as its original bytes; an invalid one consumed a single byte,
        // so each bad byte becomes its own U+FFFD.
        if (valid)
            out.append(utf8, start, pos - start);
        else
            AppendUtf8(out, c);
    }
    return out;
}

Utf8Census CensusOfUtf8(std::string_view utf8)
{
    Utf8Census census;
    bool valid = true;
    for (size_t pos = 0; pos < utf8.size();) {
        const size_t start = pos;
        DecodeOne(utf8, pos, valid);
        // Each invalid byte counts once, because DecodeOne consumes one byte when it fails; ASCII
        // bytes count in neither field.
        if (!valid)
            ++census.invalid;
        else if (pos - start > 1)
            ++census.multibyte;
    }
    return census;
}

std::string WideToUtf8(std::wstring_view wide)
{
    const std::wstring_view text = UpToZero(wide);
    std::string out;
    out.reserve(text.size());
    // Each wide unit is encoded on its own; a unit holding a surrogate value becomes U+FFFD.
    for (wchar_t c : text)
        AppendUtf8(out, static_cast<char32_t>(c));
    return out;
}

bool IsNetworkUrl(const wchar_t* text)
{
    if (text == nullptr)
        return false;
    return CStringStartsWithNoCase(text, L"http://") || CStringStartsWithNoCase(text, L"https://")
        || CStringStartsWithNoCase(text, L"ftp://");
}

bool IsNetworkUrl(const std::wstring& text)
{
    return IsNetworkUrl(text.c_str());
}

std::wstring ReplaceAll(std::wstring_view text, std::wstring_view from, std::wstring_view to)
{
    std::wstring out;
    out.reserve(text.size());
    if (from.empty())
        return out.assign(text);
    for (const wchar_t c : text) {
        out += c;
        // Matching against the tail of the output, not the input, lets a replacement join with the
        // characters that follow into a new match, which is then replaced in turn.
        if (out.size() >= from.size() && std::wstring_view(out).substr(out.size() - from.size()) == from) {
            out.resize(out.size() - from.size());
            out += to;
        }
    }
    return out;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string AsciiLowered(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

bool IsControlCharacter(wchar_t c)
{
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0);
}

namespace {

// The controls that part words: tab, line feed, vertical tab, form feed, carriage return and
// C1's next line.
bool PartsWords(wchar_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x85;
}

bool HasControlByte(std::string_view utf8)
{
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        const auto byte = static_cast<unsigned char>(utf8[at]);
        // Every byte of a multibyte UTF-8 sequence is 0x80 or above, so any byte below 0x20 is a
        // real C0 control.
        if (byte < 0x20 || byte == 0x7F)
            return true;
        // C1 controls are C2 80 to C2 9F in UTF-8.
        if (byte == 0xC2 && at + 1 < utf8.size() && static_cast<unsigned char>(utf8[at + 1]) < 0xA0)
            return true;
    }
    return false;
}

} // namespace

std::wstring WithoutControlCharacters(std::wstring_view text)
{
    std::wstring kept;
    kept.reserve(text.size());
    bool parted = false; // a word-parting control since the last character kept
    for (const wchar_t c : text) {
        if (PartsWords(c)) {
            parted = true;
            continue;
        }
        if (IsControlCharacter(c))
            continue;
        // A space goes only between two kept characters and never beside one already there:
        // "a\r\nb" gives "a b", and controls at either end leave nothing.
        if (parted && !kept.empty() && kept.back() != L' ' && c != L' ')
            kept += L' ';
        parted = false;
        kept += c;
    }
    return kept;
}

std::string Utf8WithoutControlCharacters(std::string_view utf8)
{
    // The fast path returns the input untouched, invalid sequences included; only text with a
    // control goes through the wide round trip, which also turns invalid sequences into U+FFFD.
    if (!HasControlByte(utf8))
        return std::string(utf8);
    // The conversion would stop at a zero byte, which goes anyway.
    std::string withoutZeros;
    std::remove_copy(utf8.begin(), utf8.end(), std::back_inserter(withoutZeros), '\0');
    return WideToUtf8(WithoutControlCharacters(Utf8ToWide(withoutZeros)));
}

std::string Utf8WithoutControls(const std::wstring& text)
{
    return WideToUtf8(WithoutControlCharacters(text));
}
