// What the file choosers offer: every kind named in the listener's language, every pattern in
// both cases (GTK matches file names with their case).
#include "core/FileFilters.h"

#include "core/Translation.h"
#include "platform/system/TextHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Splits at every '|', keeping empty fields, so a wildcard of name|patterns pairs yields its names
// at even indexes and its pattern lists at odd ones.
std::vector<std::wstring> Fields(const std::wstring& wildcard)
{
    std::vector<std::wstring> fields;
    for (size_t start = 0;;) {
        const size_t bar = wildcard.find(L'|', start);
        fields.push_back(wildcard.substr(start, bar - start));
        if (bar == std::wstring::npos)
            return fields;
        start = bar + 1;
    }
}

// Translations are registered once for the suite, and each test ends by going back to English so a
// French test does not change the next.
class FileFilters : public testing::Test {
protected:
    static void SetUpTestSuite() { RegisterTranslations(); }
    void TearDown() override { SetLanguage("en"); }
};

TEST_F(FileFilters, TheOpenDialogListsEveryPatternInBothCases)
{
    const std::vector<std::wstring> fields = Fields(ChooserWildcard(OpenDialogFilters));
    // Ten fields are five name and pattern pairs, the last one all files.
    ASSERT_EQ(fields.size(), 10u);
    EXPECT_EQ(fields[0], L"All Supported");
    EXPECT_EQ(fields[2], L"Audio Files");
    EXPECT_EQ(fields[5], L"*.wmv;*.WMV;*.mp4;*.MP4");
    EXPECT_EQ(fields[6], L"Playlists");
    EXPECT_EQ(fields[8], L"All Files (*.*)");
    EXPECT_EQ(fields[9], L"*.*");
    // Patterns are counted by their separators: 72 for all supported kinds and 64 for audio, each
    // extension in both cases.
    EXPECT_EQ(std::count(fields[1].begin(), fields[1].end(), L';') + 1, 72);
    EXPECT_EQ(std::count(fields[3].begin(), fields[3].end(), L';') + 1, 64);
    EXPECT_NE(fields[1].find(L";*.m3u8;*.M3U8;"), std::wstring::npos);
    EXPECT_EQ(fields[3].find(L"wmv"), std::wstring::npos);
}

TEST_F(FileFilters, EveryChooserNamesItsKindsInFrenchAndMatchesBothCases)
{
    SetLanguage("fr");
    for (const std::span<const FileFilter> filters : EveryChooserFilterList()) {
        const std::vector<std::wstring> fields = Fields(ChooserWildcard(filters));
        ASSERT_EQ(fields.size(), filters.size() * 2);
        for (size_t i = 0; i < filters.size(); ++i) {
            const std::string name = filters[i].name;
            EXPECT_NE(WideToUtf8(fields[2 * i]), name) << "no French for " << name;
            const std::wstring& patterns = fields[2 * i + 1];
            // Only pattern lists with lowercase letters need an uppercase form; one such as "*.*"
            // has neither.
            if (patterns.find_first_of(L"abcdefghijklmnopqrstuvwxyz") != std::wstring::npos)
                EXPECT_NE(patterns.find_first_of(L"ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::wstring::npos) << name;
        }
    }
}

} // namespace
