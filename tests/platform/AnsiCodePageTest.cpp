/*
 * Checks that AnsiToWide maps each Windows-1252 byte string to the expected wide text, the empty
 * string included. It also checks that strings holding a byte the decoder has no character for
 * yield no value.
 */
#include "platform/system/AnsiCodePage.h"

#include <gtest/gtest.h>

TEST(AnsiCodePage, DecodesWindows1252)
{
    const struct {
        std::string bytes;
        std::wstring expected;
    } cases[] = {
        { "plain ASCII", L"plain ASCII" },
        { "caf\xE9 \xC0\xFF", L"caf\u00e9 \u00c0\u00ff" },
        { "\x80\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8E",
            L"\u20ac\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\u017d" },
        { "\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9E\x9F",
            L"\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\u017e\u0178" },
        { "\x7F\xA0", L"\u007f\u00a0" },
        { "", L"" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnsiToWide(c.bytes), c.expected);
}

TEST(AnsiCodePage, RefusesBytesWithoutACharacter)
{
    // One such byte is enough to refuse the whole string, wherever it stands.
    for (const char* bytes : { "\x81", "a\x8D", "\x8F", "\x90z", "\x9D" })
        EXPECT_FALSE(AnsiToWide(bytes).has_value());
}
