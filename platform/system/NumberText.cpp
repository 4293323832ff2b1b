#include "platform/system/NumberText.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cwctype>

namespace {

// The number's characters as ASCII; the first character that is not ASCII ends it, as it could
// not belong to a number anyway.
std::string AsciiPrefix(std::wstring_view text)
{
    size_t start = 0;
    while (start < text.size() && std::iswspace(static_cast<wint_t>(text[start])))
        ++start;
    std::string ascii;
    for (size_t i = start; i < text.size() && text[i] > 0 && text[i] < 0x80; ++i)
        ascii += static_cast<char>(text[i]);
    return ascii;
}

} // namespace

std::wstring FormatFixed(double value, int decimals)
{
    // Room for the 309 integer digits of the largest double and any sensible number of decimals.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::fixed, std::clamp(decimals, 0, 60));
    return std::wstring(buffer, result.ptr);
}

std::wstring FormatInt(long long value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::wstring(buffer, result.ptr);
}

float ReadDecimal(std::wstring_view text)
{
    const std::string ascii = AsciiPrefix(text);
    const char* first = ascii.data();
    const char* last = first + ascii.size();
    bool negative = false;
    if (first != last && (*first == '+' || *first == '-')) {
        negative = *first == '-';
        ++first;
    }
    // from_chars takes no sign of its own here: it accepts '-' only, and "--5" is no number.
    if (first == last || *first == '-' || *first == '+')
        return 0.0f;
    float value = 0.0f;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec != std::errc() || !std::isfinite(value))
        return 0.0f;
    return negative ? -value : value;
}

int ReadLeadingInt(std::wstring_view text)
{
    const std::string ascii = AsciiPrefix(text);
    const char* first = ascii.data();
    const char* last = first + ascii.size();
    bool negative = false;
    if (first != last && (*first == '+' || *first == '-')) {
        negative = *first == '-';
        ++first;
    }
    long long magnitude = 0;
    for (; first != last && *first >= '0' && *first <= '9'; ++first) {
        magnitude = magnitude * 10 + (*first - '0');
        if (magnitude > static_cast<long long>(INT_MAX) + 1)
            magnitude = static_cast<long long>(INT_MAX) + 1;
    }
    const long long value = negative ? -magnitude : magnitude;
    if (value > INT_MAX)
        return INT_MAX;
    return static_cast<int>(value);
}
