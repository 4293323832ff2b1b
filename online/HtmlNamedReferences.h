#pragma once
// HTML's named character references ("&hellip;", "&alpha;", "&NotEqualTilde;"): every name the
// HTML standard lists with its semicolon, and the one or two characters it stands for. Pure data,
// safe on any thread.
#include <cstddef>
#include <string_view>

struct HtmlNamedReference {
    std::string_view name; // without the '&' and the ';'
    char32_t first = 0;
    char32_t second = 0; // 0 for the names of one character
};

inline constexpr std::size_t LongestHtmlReferenceName = 31;

// The reference of that name (compared case-sensitively, as HTML does), or null.
const HtmlNamedReference* FindHtmlNamedReference(std::string_view name);
