/*
 * Checks that the number helpers write and read text as the C locale does, whatever locale the
 * process runs in: FormatFixed and FormatInt against printf-style results, and ReadDecimal and
 * ReadLeadingInt against the number at the start of the text.
 */
#include "platform/system/NumberText.h"

#include <gtest/gtest.h>

#include <clocale>

TEST(NumberText, FormatsLikePrintfInTheCLocale)
{
    const struct {
        double value;
        int decimals;
        const wchar_t* text;
    } cases[] = {
        { 1.5, 1, L"1.5" }, { 0.0, 1, L"0.0" }, { -75.0, 1, L"-75.0" }, { 1.25, 2, L"1.25" },
        { 0.5f, 3, L"0.500" }, { 1.49f, 2, L"1.49" }, { 2.675, 2, L"2.67" }, { 12000.0, 1, L"12000.0" },
        { -0.04, 1, L"-0.0" }, { 0.999, 0, L"1" },
    };
    // 2.675 gives "2.67" because the nearest double lies just below 2.675. Likewise -0.04 keeps
    // its sign as "-0.0", as printf does.
    for (const auto& c : cases)
        EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text) << c.value;
    EXPECT_EQ(FormatInt(-2147483648LL), L"-2147483648");
}

TEST(NumberText, ReadsTheNumberAtTheStartOfTheText)
{
    const struct {
        const wchar_t* text;
        float number;
        int integer;
    } cases[] = {
        { L"1.5", 1.5f, 1 }, { L"  -2.25 dB", -2.25f, -2 }, { L"+3", 3.0f, 3 }, { L"1,5", 1.0f, 1 },
        { L".5", 0.5f, 0 }, { L"1e2", 100.0f, 1 }, { L"1e", 1.0f, 1 }, { L"abc", 0.0f, 0 },
        { L"", 0.0f, 0 }, { L"-", 0.0f, 0 }, { L"+-1", 0.0f, 0 }, { L"--1", 0.0f, 0 },
        { L"inf", 0.0f, 0 }, { L"nan", 0.0f, 0 }, { L"1e99", 0.0f, 1 }, { L"12\u00e934", 12.0f, 12 },
        { L"99999999999", 99999999999.0f, 2147483647 }, { L"-99999999999", -99999999999.0f, -2147483647 - 1 },
    };
    // The two readers part on large numbers: "1e99" gives 0 as a float but 1 as an integer, which
    // stops at the 'e'. "99999999999" clamps to the int range.
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(ReadDecimal(c.text), c.number) << "'" << testing::PrintToString(std::wstring(c.text)) << "'";
        EXPECT_EQ(ReadLeadingInt(c.text), c.integer) << testing::PrintToString(std::wstring(c.text));
    }
}

TEST(NumberText, AFrenchLocaleChangesNothing)
{
    ASSERT_NE(std::setlocale(LC_ALL, "fr_FR.UTF-8"), nullptr) << "the fr_FR.UTF-8 locale is missing";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    EXPECT_EQ(FormatFixed(1.5, 1), L"1.5");
    EXPECT_FLOAT_EQ(ReadDecimal(L"1.5"), 1.5f);
    EXPECT_FLOAT_EQ(ReadDecimal(L"1,5"), 1.0f);
    // Puts the C locale back so later tests in the same process are not affected.
    std::setlocale(LC_ALL, "C");
}
