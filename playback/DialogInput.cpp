/*
 * Parses what the Jump to Time and Open URL fields hold. ParseJumpTime trims blanks, converts the
 * text to UTF-8 and splits it at colons: a single part is read as decimal seconds, two or three
 * parts as whole numbers folded in base 60. IsOpenableAddress checks the web schemes before it
 * asks the file system about a path.
 */
#include "playback/DialogInput.h"

#include "platform/system/TextHelpers.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cwctype>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

std::string Trimmed(const std::wstring& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::iswspace(static_cast<wint_t>(text[begin])))
        ++begin;
    while (end > begin && std::iswspace(static_cast<wint_t>(text[end - 1])))
        --end;
    return WideToUtf8(text.substr(begin, end - begin));
}

// The whole part must be digits; a sign, a blank or anything after them is no time.
std::optional<std::int64_t> WholeNumber(std::string_view part)
{
    std::int64_t value = 0;
    // from_chars would read a leading '-' as a negative value, so a sign is refused before it is
    // called.
    if (part.empty() || part.front() == '-' || part.front() == '+')
        return std::nullopt;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (error != std::errc() || end != part.data() + part.size())
        return std::nullopt;
    return value;
}

std::optional<double> Seconds(std::string_view part)
{
    double value = 0;
    if (part.empty() || part.front() == '-' || part.front() == '+')
        return std::nullopt;
    // The fixed format takes no exponent, so "1e3" stops at the 'e' and fails the end check.
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value, std::chars_format::fixed);
    // from_chars reads "nan" and "inf" as numbers; they are no time.
    if (error != std::errc() || end != part.data() + part.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::vector<std::string_view> SplitAtColons(std::string_view text)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t colon = text.find(':'); colon != std::string_view::npos; colon = text.find(':', start)) {
        parts.push_back(text.substr(start, colon - start));
        start = colon + 1;
    }
    // The text after the last colon is always added, so "1:" gives the parts "1" and "", and the
    // empty part later fails WholeNumber.
    parts.push_back(text.substr(start));
    return parts;
}

// An address with something after its scheme.
bool IsWebAddress(const std::wstring& text, std::wstring_view scheme)
{
    if (text.size() <= scheme.size())
        return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
        if (std::towlower(static_cast<wint_t>(text[i])) != static_cast<wint_t>(scheme[i]))
            return false;
    }
    return true;
}

} // namespace

std::optional<double> ParseJumpTime(const std::wstring& text)
{
    const std::string trimmed = Trimmed(text);
    const std::vector<std::string_view> parts = SplitAtColons(trimmed);
    // Only a lone part may carry a fraction: "75.5" gives 75.5, while "1:30.5" fails because parts
    // between colons must be whole.
    if (parts.size() == 1)
        return Seconds(parts[0]);
    if (parts.size() > 3)
        return std::nullopt;
    double total = 0;
    for (const std::string_view part : parts) {
        const std::optional<std::int64_t> value = WholeNumber(part);
        if (!value)
            return std::nullopt;
        // Example: "1:02:03" gives (1×60+2)×60+3 = 3723 s. Parts above 59 are kept as they are, so
        // "1:90" gives 150.
        total = total * 60 + static_cast<double>(*value);
    }
    return total;
}

bool IsOpenableAddress(const std::wstring& text)
{
    if (IsWebAddress(text, L"http://") || IsWebAddress(text, L"https://"))
        return true;
    if (text.empty())
        return false;
    std::error_code error;
    // The error_code overload makes a missing or unreadable path give false instead of throwing.
    return std::filesystem::is_regular_file(std::filesystem::path(WideToUtf8(text)), error);
}
