// The real main window in each language: every menu title and item reads as the translation
// table gives it for the language in the settings, key hints kept.
#include "WindowTestSupport.h"

#include "core/RecentFiles.h"
#include "core/Translation.h"
#include "resources/CommandIds.h"
#include "resources/MainMenu.h"
#include "shell/MainWindow.h"
#include "shell/RecentFilesMenu.h"

#include <gtest/gtest.h>

#include <wx/menu.h>

#include <string>

namespace {

class TranslatedWindow : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        RegisterTranslations();
        SetLanguage(GetParam());
    }
    void TearDown() override { SetLanguage("en"); }
};

wxString Expected(const char* key)
{
    return wxString(Translate(key));
}

void ExpectMenuReads(const wxMenu* menu, const MenuData& data)
{
    const wxMenuItemList& items = menu->GetMenuItems();
    ASSERT_EQ(items.size(), data.entries.size()) << data.title;
    size_t index = 0;
    for (const wxMenuItem* item : items) {
        const MenuEntry& entry = data.entries[index++];
        if (entry.kind == MenuEntryKind::Separator)
            continue;
        const char* key = entry.kind == MenuEntryKind::RecentFilesSubmenu ? RecentFilesMenuText : entry.text;
        EXPECT_EQ(item->GetItemLabel().BeforeFirst('\t'), Expected(key).BeforeFirst('\t')) << key;
        const wxString hint = wxString::FromUTF8(key).AfterFirst('\t');
        if (!item->GetItemLabel().AfterFirst('\t').empty())
            EXPECT_EQ(item->GetItemLabel().AfterFirst('\t'), hint) << key;
    }
}

} // namespace

TEST_P(TranslatedWindow, MenuBarReadsInTheLanguageOfTheSettings)
{
    OpenWindow open;
    wxMenuBar* bar = open.Window()->GetMenuBar();
    const auto menus = MainMenus();
    ASSERT_EQ(bar->GetMenuCount(), menus.size());
    for (size_t i = 0; i < menus.size(); ++i) {
        EXPECT_EQ(bar->GetMenuLabel(i), Expected(menus[i].title));
        ExpectMenuReads(bar->GetMenu(i), menus[i]);
    }
}

// The recent-files submenu is refilled after the language changed under a menu that still reads in
// the language the window started with.
TEST_P(TranslatedWindow, TheRecentFilesAreRefilledAfterALanguageSwitch)
{
    OpenWindow open;
    SetLanguage(std::string(GetParam()) == "en" ? "fr" : "en");
    RecentFileList = {L"/music/one.flac"};
    wxMenuBar* bar = open.Window()->GetMenuBar();
    RebuildRecentMenu(bar);
    wxMenuItem* first = bar->FindItem(IDM_RECENT_FIRST);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetItemLabel(), "&1 one.flac");
    RecentFileList.clear();
}

TEST_P(TranslatedWindow, LanguagesReallyDiffer)
{
    // Guards the test above against a table that gives English for both.
    EXPECT_EQ(Translate("&File") == L"&File", std::string(GetParam()) == "en");
}

INSTANTIATE_TEST_SUITE_P(Languages, TranslatedWindow, testing::Values("en", "fr"));
