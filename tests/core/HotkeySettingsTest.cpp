/*
 * Tests how the hotkey list is loaded from and saved to the [Hotkeys] section, the text shown for
 * a modifier and key pair, and the keysym looked up for each named key. Each load test gives
 * PrivateSettings::UseFile the file text and then calls LoadHotkeys, which fills the global
 * HotkeyBindings and HotkeysEnabled. SaveHotkeys writes those same globals back. A check therefore
 * reads the globals right after its own load. HotkeyText is checked in English and in French, and
 * the language is set back to English before the test ends.
 */
#include "tests/core/SettingsTestSupport.h"

#include "core/HotkeySettings.h"
#include "core/Translation.h"

#include <gtest/gtest.h>

namespace {

// One Hotkey entry's text and, when kept is true, the modifiers, virtual key and action row the
// loaded binding must hold; skipped cases leave the numbers at 0.
struct EntryCase {
    const char* value;
    bool kept;
    unsigned modifiers = 0;
    unsigned key = 0;
    int row = 0;
};

// Puts text in place as the settings file, reloads, and returns a copy of the global list, so a
// later load in the same test does not change what this call returned.
std::vector<HotkeyBinding> LoadFrom(PrivateSettings& settings, const std::string& text)
{
    settings.UseFile("Larkspindle.ini", text);
    LoadHotkeys();
    return HotkeyBindings;
}

} // namespace

TEST(HotkeySettings, EntriesNotThreeNumbersWithAKnownActionAreSkipped)
{
    // The kept cases show the parse: blanks and a plus sign may come before a number, text after
    // the third number is ignored, and modifiers and keys are not checked against any list. The
    // skipped cases are row 39 (38 is still known), a negative row, two numbers, semicolons, a
    // blank before a comma, an empty value, a letter, and a number too large.
    const EntryCase cases[] = {
        {"3,80,0", true, 3, 80, 0}, // Ctrl+Alt+P, Play/Pause
        {"2,80,38", true, 2, 80, 38},
        {" 4, 9,+12 trailing", true, 4, 9, 12},
        {"15,232,5", true, 15, 232, 5}, // modifiers and keys are taken as they stand
        {"2,80,39", false}, {"2,80,-1", false}, {"2,80", false}, {"2;80;1", false},
        {"2 ,80,1", false}, {"", false}, {"x,80,1", false}, {"99999999999,80,1", false},
    };
    PrivateSettings settings;
    for (const EntryCase& c : cases) {
        const auto loaded = LoadFrom(settings, std::string("[Hotkeys]\nCount=1\nHotkey0=") + c.value + "\n");
        // ASSERT ends the test at the first wrong size, so loaded[0] is never read from an empty
        // list.
        ASSERT_EQ(loaded.size(), c.kept ? 1u : 0u) << c.value;
        if (c.kept) {
            EXPECT_EQ(loaded[0].modifiers, c.modifiers) << c.value;
            EXPECT_EQ(loaded[0].virtualKey, c.key) << c.value;
            EXPECT_EQ(loaded[0].actionRow, c.row) << c.value;
        }
    }
}

TEST(HotkeySettings, CountBoundsTheReadingAndIdsAreNeverReused)
{
    PrivateSettings settings;
    // Count=2 bounds the reading to Hotkey0 and Hotkey1. Hotkey1 has only two numbers and is
    // skipped, and Hotkey2 lies past Count, so one binding remains.
    auto first = LoadFrom(settings, "[Hotkeys]\nEnabled=0\nCount=2\nHotkey0=3,80,0\nHotkey1=2,80\nHotkey2=1,81,3\n");
    EXPECT_FALSE(HotkeysEnabled);
    ASSERT_EQ(first.size(), 1u);
    // This file has no Enabled key, and the load sets HotkeysEnabled back to true instead of
    // keeping false from the first load.
    auto second = LoadFrom(settings, "[Hotkeys]\nCount=1\nHotkey0=3,80,0\nHotkey1=1,81,3\n");
    EXPECT_TRUE(HotkeysEnabled);
    ASSERT_EQ(second.size(), 1u);
    // Reloading does not reset the id counter: the second load's binding gets a higher id than the
    // first load's, and TakeNextHotkeyId returns a higher one still.
    EXPECT_GT(second[0].id, first[0].id);
    EXPECT_GT(TakeNextHotkeyId(), second[0].id);
    EXPECT_TRUE(LoadFrom(settings, "").empty());
}

// A hand-edited huge Count, and entries numbered near it, read the entries there are and no
// others: a walk up to the highest number would take hours at start-up.
TEST(HotkeySettings, AHugeCountOrEntryNumberReadsOnlyTheEntriesPresent)
{
    PrivateSettings settings;
    for (const char* count : {"2147483647", "99999999999", "-5"}) {
        const auto loaded = LoadFrom(settings, std::string("[Hotkeys]\nCount=") + count
            + "\nHotkey0=3,80,0\nhotkey2=1,81,3\nHotkeyX=1,82,3\nHotkey999999999=1,83,3\nHotkey2147483646=1,84,3\n"
              "Hotkey2147483647=1,85,3\nHotkey99999999999=1,86,3\n");
        // A negative Count reads nothing. With either large Count, four entries are kept: Hotkey0,
        // hotkey2 (the key name's case does not matter), Hotkey999999999 and Hotkey2147483646.
        // HotkeyX is skipped, and so are the entries numbered 2147483647 and 99999999999.
        ASSERT_EQ(loaded.size(), count[0] == '-' ? 0u : 4u) << count;
        if (!loaded.empty())
            EXPECT_EQ(loaded.back().virtualKey, 84u) << "in the order of their numbers";
    }
}

// The codes go back to the file as they came, and a shorter list leaves the old higher keys to
// Count's bound.
TEST(HotkeySettings, SavingWritesTheCodesBackAndCountBoundsTheList)
{
    PrivateSettings settings;
    LoadFrom(settings, "[Hotkeys]\nCount=2\nHotkey0=3,80,0\nHotkey1=12,118,33\n");
    // Set after the load, so the save has to write Enabled=0 and the reload has to read it back.
    HotkeysEnabled = false;
    SaveHotkeys();
    LoadHotkeys();
    ASSERT_EQ(HotkeyBindings.size(), 2u);
    EXPECT_FALSE(HotkeysEnabled);
    EXPECT_EQ(HotkeyBindings[1].modifiers, 12u);
    EXPECT_EQ(HotkeyBindings[1].virtualKey, 118u);
    EXPECT_EQ(HotkeyBindings[1].actionRow, 33);

    HotkeyBindings.clear();
    SaveHotkeys();
    const std::vector<IniLine> lines = settings.SavedLines();
    EXPECT_EQ(FindIniValue(lines, "Hotkeys", "Count"), "0");
    // Enabled is still 0 because HotkeysEnabled was left false by the first half of the test.
    EXPECT_EQ(FindIniValue(lines, "Hotkeys", "Enabled"), "0");
    EXPECT_EQ(FindIniValue(lines, "Hotkeys", "Hotkey1"), "12,118,33");
}

TEST(HotkeySettings, TextNamesModifiersInFixedOrderThenTheKeyAsUsersKnowItOrItsCode)
{
    // The translations are registered once, before the loop switches between en and fr for each
    // case.
    RegisterTranslations();
    struct Case {
        unsigned modifiers;
        unsigned key;
        const wchar_t* english;
        const wchar_t* french;
    };
    // Modifiers print as Ctrl, Alt, Shift, Win in that order, whatever order the bits were
    // combined in, and French shows Shift as Maj. Named keys use their translated names. A key
    // with no name prints as 0x and at least two upper-case hex digits: 0x7 gives 0x07, while
    // 0x1A2 keeps its three digits.
    constexpr Case cases[] = {
        {MOD_ALT | MOD_CONTROL, 'P', L"Ctrl+Alt+P", L"Ctrl+Alt+P"},
        {MOD_WIN | MOD_SHIFT | MOD_ALT | MOD_CONTROL, 0x70, L"Ctrl+Alt+Shift+Win+F1", L"Ctrl+Alt+Maj+Win+F1"},
        {MOD_CONTROL, 0x87, L"Ctrl+F24", L"Ctrl+F24"},
        {MOD_CONTROL, 0x22, L"Ctrl+Page Down", L"Ctrl+Page suivante"},
        {MOD_ALT, 0x21, L"Alt+Page Up", L"Alt+Page précédente"},
        {MOD_SHIFT, 0xBC, L"Shift+,", L"Maj+,"},
        {MOD_CONTROL, 0xDB, L"Ctrl+[", L"Ctrl+["},
        {MOD_CONTROL, 0x6B, L"Ctrl+Num +", L"Ctrl+Pavé num. +"},
        {MOD_CONTROL, 0x63, L"Ctrl+Num 3", L"Ctrl+Pavé num. 3"},
        {0, 0xB3, L"Play/Pause", L"Lecture/Pause"},
        {MOD_ALT, 0xAF, L"Alt+Volume Up", L"Alt+Volume +"},
        {MOD_CONTROL, 0xE8, L"Ctrl+0xE8", L"Ctrl+0xE8"},
        {0, 0x7, L"0x07", L"0x07"},
        {MOD_SHIFT, 0x1A2, L"Shift+0x1A2", L"Maj+0x1A2"},
    };
    for (const Case& c : cases) {
        SetLanguage("en");
        EXPECT_EQ(HotkeyText(c.modifiers, c.key), c.english);
        SetLanguage("fr");
        EXPECT_EQ(HotkeyText(c.modifiers, c.key), c.french);
    }
    // Leaves English current for the tests that follow.
    SetLanguage("en");
}

// Every key a name is shown for can be grabbed: none is shown and then silently does nothing.
TEST(HotkeySettings, EveryNamedKeyHasAKeysym)
{
    // Walks every key code below 0x100. Any code whose text does not start with 0x has a name, so
    // it needs a nonzero keysym.
    for (unsigned key = 1; key < 0x100; ++key) {
        const std::wstring text = HotkeyText(0, key);
        if (text.rfind(L"0x", 0) != 0) {
            EXPECT_NE(KeysymOfVirtualKey(key), 0u) << key;
        }
    }
    // These keys are also checked directly for a keysym, whatever text they are given.
    for (const unsigned key : {0xADu, 0xAEu, 0xAFu, 0xA6u, 0xACu, 0xB4u, 0xB7u, 0x5Du, 0x90u, 0x91u})
        EXPECT_NE(KeysymOfVirtualKey(key), 0u) << key;
}
