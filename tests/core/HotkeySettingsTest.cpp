#include "tests/core/SettingsTestSupport.h"

#include "core/HotkeySettings.h"

#include <gtest/gtest.h>

namespace {

struct EntryCase {
    const char* value;
    bool kept;
    unsigned modifiers = 0;
    unsigned key = 0;
    int row = 0;
};

std::vector<HotkeyBinding> LoadFrom(PrivateSettings& settings, const std::string& text)
{
    settings.UseFile("Larkspindle.ini", text);
    LoadHotkeys();
    return HotkeyBindings;
}

} // namespace

TEST(HotkeySettings, EntriesNotThreeNumbersWithAKnownActionAreSkipped)
{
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
    auto first = LoadFrom(settings, "[Hotkeys]\nEnabled=0\nCount=2\nHotkey0=3,80,0\nHotkey1=2,80\nHotkey2=1,81,3\n");
    EXPECT_FALSE(HotkeysEnabled);
    ASSERT_EQ(first.size(), 1u);
    auto second = LoadFrom(settings, "[Hotkeys]\nCount=1\nHotkey0=3,80,0\nHotkey1=1,81,3\n");
    EXPECT_TRUE(HotkeysEnabled);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_GT(second[0].id, first[0].id);
    EXPECT_GT(TakeNextHotkeyId(), second[0].id);
    EXPECT_TRUE(LoadFrom(settings, "").empty());
}

// A hand-edited huge Count reads the entries there are and no further: the walk up to it would
// take hours at start-up.
TEST(HotkeySettings, AHugeCountStopsAtTheLastEntryPresent)
{
    PrivateSettings settings;
    for (const char* count : {"2147483647", "99999999999", "-5"}) {
        const auto loaded = LoadFrom(settings, std::string("[Hotkeys]\nCount=") + count
            + "\nHotkey0=3,80,0\nhotkey2=1,81,3\nHotkeyX=1,82,3\n");
        ASSERT_EQ(loaded.size(), count[0] == '-' ? 0u : 2u) << count;
    }
}

// The codes go back to the file as they came, and a shorter list leaves the old higher keys to
// Count's bound.
TEST(HotkeySettings, SavingWritesTheCodesBackAndCountBoundsTheList)
{
    PrivateSettings settings;
    LoadFrom(settings, "[Hotkeys]\nCount=2\nHotkey0=3,80,0\nHotkey1=12,118,33\n");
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
    EXPECT_EQ(FindIniValue(lines, "Hotkeys", "Enabled"), "0");
    EXPECT_EQ(FindIniValue(lines, "Hotkeys", "Hotkey1"), "12,118,33");
}

TEST(HotkeySettings, TextNamesModifiersInFixedOrderThenTheKeyOrItsCode)
{
    EXPECT_EQ(HotkeyText(MOD_ALT | MOD_CONTROL, 'P'), L"Ctrl+Alt+P");
    EXPECT_EQ(HotkeyText(MOD_WIN | MOD_SHIFT | MOD_ALT | MOD_CONTROL, 0x70), L"Ctrl+Alt+Shift+Win+F1");
    EXPECT_EQ(HotkeyText(MOD_SHIFT, 0xBC), L"Shift+comma");
    EXPECT_EQ(HotkeyText(0, 0xB3), L"XF86AudioPlay");
    EXPECT_EQ(HotkeyText(MOD_CONTROL, 0xE8), L"Ctrl+0xE8");
    EXPECT_EQ(HotkeyText(0, 0x7), L"0x07");
    EXPECT_EQ(HotkeyText(MOD_SHIFT, 0x1A2), L"Shift+0x1A2");
}
