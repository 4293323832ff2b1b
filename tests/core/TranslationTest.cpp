/*
 * These tests check the lookup of translated text. A fixture registers test-only keys once, then
 * checks three things: fallback from French to English to the key itself, rejection of unusable
 * keys, and the strict choice of language code. Further tests check how the default language is
 * read from the locale environment variables, and how counted text picks singular or plural forms
 * per language. Each test sets the language it needs and leaves English selected afterwards.
 */
#include "core/Translation.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace {

class TranslationLookup : public ::testing::Test {
protected:
    // Runs once for the whole suite, so the entries stay registered across every test of the
    // fixture.
    static void SetUpTestSuite()
    {
        AddTranslation("en", "Test only: Cancel", L"Cancel");
        AddTranslation("fr", "Test only: Cancel", L"Annuler");
        AddTranslation("en", "Test only: English", L"English only");
        AddTranslation("fr", "Test only: French", L"Seulement fran\u00e7ais");
        AddTranslation("de", "Test only: German", L"Deutsch");
        AddTranslation("fr", "Test only: Twice", L"premier");
        // A second entry for the same language and key replaces the first: the lookup below
        // expects "second".
        AddTranslation("fr", "Test only: Twice", L"second");
        // An entry with no language code must be ignored, so its key later translates to itself.
        AddTranslation(nullptr, "Test only: null", L"x");
    }
    // Restores English after each test so a French setting cannot leak into the next one.
    void TearDown() override { SetLanguage("en"); }
};

} // namespace

TEST_F(TranslationLookup, FindsTheCurrentLanguageThenTheOtherThenTheKey)
{
    // The German entry is never found: "de" is not selectable (see the next test), so the lookup
    // falls back to the key.
    SetLanguage("fr");
    EXPECT_EQ(Translate("Test only: Cancel"), L"Annuler");
    EXPECT_EQ(Translate("Test only: English"), L"English only");
    EXPECT_EQ(Translate("Test only: Twice"), L"second");
    EXPECT_EQ(Translate("Test only: German"), L"Test only: German");
    SetLanguage("en");
    EXPECT_EQ(Translate("Test only: Cancel"), L"Cancel");
    EXPECT_EQ(Translate("Test only: French"), L"Seulement fran\u00e7ais");
    // ç is the two UTF-8 bytes C3 A7. The literal is split because "\xA7ais" would take the "a" as
    // one more hex digit.
    EXPECT_EQ(TranslateUtf8("Test only: French"), "Seulement fran\xC3\xA7" "ais");
}

TEST_F(TranslationLookup, UnusableKeysYieldEmptyText)
{
    EXPECT_EQ(Translate(static_cast<const char*>(nullptr)), L"");
    // A 600-character key gives empty text while a 511-character key comes back unchanged, so the
    // length limit lies between them.
    EXPECT_EQ(Translate(std::string(600, 'k')), L"");
    EXPECT_EQ(Translate(std::string(511, 'k')), std::wstring(511, L'k'));
    // The lone 0xFF byte is invalid UTF-8, which makes the key unusable rather than untranslated.
    EXPECT_EQ(Translate("bad \xFF key"), L"");
    EXPECT_EQ(Translate("Test only: null"), L"Test only: null");
}

TEST_F(TranslationLookup, OnlyExactLowerCaseFrSelectsFrench)
{
    const struct {
        const char* code;
        const char* expected;
    } cases[] = { { "fr", "fr" }, { "FR", "en" }, { "", "en" }, { "fr-CA", "en" }, { "de", "en" } };
    for (const auto& c : cases) {
        // Selecting French first shows that each rejected code switches to English instead of
        // keeping the previous language.
        SetLanguage("fr");
        SetLanguage(c.code);
        EXPECT_EQ(CurrentLanguage(), c.expected) << c.code;
    }
    SetLanguage("fr");
    // A null code is ignored and leaves French in place.
    SetLanguage(nullptr);
    EXPECT_EQ(CurrentLanguage(), "fr");
}

TEST(DefaultLanguage, ReadsTheLocaleVariablesInOrder)
{
    const struct {
        const char* language;
        const char* all;
        const char* messages;
        const char* lang;
        const char* expected;
    } cases[] = {
        { nullptr, nullptr, nullptr, "fr_CA.UTF-8", "fr" },
        { nullptr, nullptr, nullptr, "fr_FR@euro", "fr" },
        { nullptr, nullptr, nullptr, "en_GB.UTF-8", "en" },
        { "fr:en", nullptr, nullptr, "en_US.UTF-8", "fr" },
        { "en:fr", "fr_FR.UTF-8", nullptr, nullptr, "en" },
        { nullptr, "fr_BE.UTF-8", "en_US.UTF-8", "en_US.UTF-8", "fr" },
        { nullptr, nullptr, "fr_CH", "de_DE", "fr" },
        { nullptr, nullptr, nullptr, nullptr, "en" },
        { nullptr, nullptr, nullptr, "C", "en" },
    };
    // The rows show the precedence: LANGUAGE, then LC_ALL, LC_MESSAGES and LANG. Only the leading
    // two letters count, "fr:en" takes its first entry, and "C" or no variable at all gives
    // English.
    for (const auto& c : cases) {
        const ScopedEnvironment language("LANGUAGE", c.language);
        const ScopedEnvironment all("LC_ALL", c.all);
        const ScopedEnvironment messages("LC_MESSAGES", c.messages);
        const ScopedEnvironment lang("LANG", c.lang);
        EXPECT_EQ(DefaultLanguage(), c.expected) << (c.lang ? c.lang : "");
    }
}

TEST(CountedText, EachLanguageTakesItsSingularAndPluralForms)
{
    // The counted keys come from the program's own tables, not from the fixture's entries.
    RegisterTranslations();
    struct Case {
        const char* key;
        int count;
        const wchar_t* english;
        const wchar_t* french;
    };
    // French treats 0 as singular ("0 station importée") where English uses the plural.
    constexpr Case cases[] = {
        {"Imported %d stations", 1, L"Imported 1 station", L"1 station importée"},
        {"Imported %d stations", 5, L"Imported 5 stations", L"5 stations importées"},
        {"Imported %d stations", 0, L"Imported 0 stations", L"0 station importée"},
        {"%d entries skipped", 1, L"1 entry skipped", L"1 entrée ignorée"},
        {"%d entries skipped", 2, L"2 entries skipped", L"2 entrées ignorées"},
        {"%d skipped", 1, L"1 skipped", L"1 ignoré"},
        {"%d skipped", 3, L"3 skipped", L"3 ignorés"},
        {"%d results", 1, L"1 result", L"1 résultat"},
        {"Downloading %d episodes", 1, L"Downloading 1 episode", L"Téléchargement de 1 épisode"},
        {"Volume %d%%", 1, L"Volume 1%%", L"Volume 1%%"},
    };
    for (const Case& c : cases) {
        SetLanguage("en");
        EXPECT_EQ(CountedText(c.key, c.count), c.english) << c.key << " " << c.count;
        SetLanguage("fr");
        EXPECT_EQ(CountedText(c.key, c.count), c.french) << c.key << " " << c.count;
    }
    // Two numbers: the second chooses the form.
    constexpr struct {
        int part;
        int count;
        const wchar_t* english;
        const wchar_t* french;
    } parts[] = {
        {4, 5, L"Feed loaded with errors: 4 of 5 episodes", L"Flux chargé avec des erreurs : 4 sur 5 épisodes"},
        {1, 1, L"Feed loaded with errors: 1 of 1 episode", L"Flux chargé avec des erreurs : 1 sur 1 épisode"},
        {12, 100, L"Feed loaded with errors: 12 of 100 episodes", L"Flux chargé avec des erreurs : 12 sur 100 épisodes"},
    };
    for (const auto& c : parts) {
        SetLanguage("en");
        EXPECT_EQ(CountedText("Feed loaded with errors: %d of %d episodes", c.part, c.count), c.english) << c.count;
        SetLanguage("fr");
        EXPECT_EQ(CountedText("Feed loaded with errors: %d of %d episodes", c.part, c.count), c.french) << c.count;
    }
    // This test has no fixture TearDown, so it restores English itself.
    SetLanguage("en");
}
