#include "platform/system/TextHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(FormatDuration, FormatsMinutesAndHours)
{
    const struct {
        double seconds;
        const wchar_t* expected;
    } cases[] = {
        { 0, L"0:00" }, { 65.9, L"1:05" }, { 3600, L"1:00:00" }, { 90061, L"25:01:01" },
        { -5, L"0:00" }, { 3599.99, L"59:59" }, { NAN, L"0:00" },
        // Lengths a damaged header claims stop at the longest a 32-bit count of seconds holds.
        { 2147483647.0, L"596523:14:07" }, { 2147483648.0, L"596523:14:07" }, { 1e300, L"596523:14:07" },
        { INFINITY, L"596523:14:07" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDuration(c.seconds), c.expected) << c.seconds;
}

TEST(GetFileNamePart, SplitsAtTheLastSeparatorOfEitherKind)
{
    EXPECT_EQ(GetFileNamePart(L"C:\\music/a.mp3"), L"a.mp3");
    EXPECT_EQ(GetFileNamePart(L"/home/me/music\\b.flac"), L"b.flac");
    EXPECT_EQ(GetFileNamePart(L"song.mp3"), L"song.mp3");
    EXPECT_EQ(GetFileNamePart(L"C:\\dir\\"), L"");
}

TEST(IsNetworkUrl, KnowsTheThreeSchemesInAnyCase)
{
    EXPECT_TRUE(IsNetworkUrl(L"HTTPS://example.org/a"));
    EXPECT_TRUE(IsNetworkUrl(L"http://x"));
    EXPECT_TRUE(IsNetworkUrl(L"Ftp://x"));
    EXPECT_FALSE(IsNetworkUrl(L"rtmp://x"));
    EXPECT_FALSE(IsNetworkUrl(L"/music/http://x.mp3"));
    EXPECT_FALSE(IsNetworkUrl(L"http:/"));
    EXPECT_FALSE(IsNetworkUrl(static_cast<const wchar_t*>(nullptr)));
}

TEST(Utf8Conversion, RoundTripsEveryPlane)
{
    const std::wstring text = L"Caf\u00e9 \u266b \U0001F3B5";
    EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
    EXPECT_EQ(WideToUtf8(L"\u00e9"), "\xC3\xA9");
}

TEST(Utf8Conversion, StopsAtZeroAndReplacesInvalidBytes)
{
    EXPECT_EQ(Utf8ToWide(""), L"");
    EXPECT_EQ(Utf8ToWide(std::string("ab\0cd", 5)), L"ab");
    const struct {
        std::string input;
        std::wstring expected;
    } invalid[] = {
        { "a\xFF" "b", L"a\uFFFDb" },          // a byte that never starts a sequence
        { "\xC3", L"\uFFFD" },                  // truncated at the end
        { "\xC3(", L"\uFFFD(" },                // continuation missing
        { "\xC0\xAF", L"\uFFFD\uFFFD" },        // overlong form
        { "\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD" }, // a surrogate
        { "\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD" }, // past U+10FFFF
    };
    for (const auto& c : invalid) {
        EXPECT_EQ(Utf8ToWide(c.input), c.expected);
        EXPECT_FALSE(IsValidUtf8(c.input));
    }
    EXPECT_TRUE(IsValidUtf8("plain \xC3\xA9"));
}

// Every outside text is cleaned the same way: words parted by line breaks and tabs stay apart,
// other controls (C0, DEL, C1) go; text without controls keeps every byte, invalid ones too.
TEST(WithoutControlCharacters, LineBreaksPartWordsAndOtherControlsGo)
{
    const struct {
        std::wstring text;
        std::wstring expected;
    } cases[] = {
        {L"\x01" L"Ann\x1B Example - Red\a Song\nLive", L"Ann Example - Red Song Live"},
        {L"One\r\n\r\nTwo\tThree\x0B\x0C" L"Four\x85" L"Five", L"One Two Three Four Five"},
        {L"\nEdge\r\n", L"Edge"},
        {L"Kept \n space", L"Kept  space"},
        {L"\x7F\x80\x9F\u00A0\u00e9", L"\u00A0\u00e9"},
        {L"\x01\x07", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WithoutControlCharacters(c.text), c.expected);
        EXPECT_EQ(Utf8WithoutControlCharacters(WideToUtf8(c.text)), WideToUtf8(c.expected));
    }
    EXPECT_EQ(Utf8WithoutControlCharacters(std::string("Ni\0ght\x01", 7)), "Night");
    EXPECT_EQ(Utf8WithoutControlCharacters("Caf\xE9 \xC2\xA0"), "Caf\xE9 \xC2\xA0");
}
