/*
 * Builds a menu bar from the table's English menu-bar sections, translates it to French with
 * TranslateMenu and reads it back. Each menu title and item label must match the table's French
 * text, and any accelerator must stay the English one. In each section the first row is the menu
 * title and the remaining rows are its items in order, so menu i of the bar pairs with section i.
 */
#include "core/Translation.h"
#include "core/TranslationTable.h"
#include "shell/TranslateWindow.h"
#include "tests/shell/WxTestApp.h"
#include "tests/support/PlainArrowKey.h"

#include <gtest/gtest.h>
#include <wx/menu.h>

#include <memory>
#include <vector>

namespace {

// Keeps only the MenuBarMenu sections, in table order. EnglishMenuBar and the test both index by
// this order.
std::vector<const TranslationSection*> MenuBarSections()
{
    std::vector<const TranslationSection*> menus;
    for (const TranslationSection& section : MenuTranslationSections()) {
        if (section.kind == TranslationSectionKind::MenuBarMenu)
            menus.push_back(&section);
    }
    return menus;
}

// A menu bar built from the table's English menu texts, as the main window builds its own.
std::unique_ptr<wxMenuBar> EnglishMenuBar()
{
    auto bar = std::make_unique<wxMenuBar>();
    // Item IDs start above wxID_HIGHEST so that none collides with a stock ID, and each item gets
    // its own ID.
    int id = wxID_HIGHEST + 1;
    for (const TranslationSection* section : MenuBarSections()) {
        auto* menu = new wxMenu;
        for (const TranslationRow& row : section->rows.subspan(1))
            menu->Append(id++, wxString(row.english));
        bar->Append(menu, wxString(section->rows.front().english));
    }
    return bar;
}

std::unique_ptr<wxAcceleratorEntry> AcceleratorOf(const wxString& label)
{
    // Create returns null when the label carries no accelerator after a tab. The unique_ptr owns
    // whatever it returns.
    return std::unique_ptr<wxAcceleratorEntry>(wxAcceleratorEntry::Create(label));
}

} // namespace

TEST(TranslatedMenu, FrenchMenuBarReadsTheTableAndKeepsEveryAccelerator)
{
    ASSERT_TRUE(StartWxForTests());
    RegisterTranslations();
    auto bar = EnglishMenuBar();
    SetLanguage("fr");
    TranslateMenu(bar.get());

    const auto sections = MenuBarSections();
    ASSERT_EQ(bar->GetMenuCount(), sections.size());
    for (size_t index = 0; index < sections.size(); ++index) {
        const auto rows = sections[index]->rows;
        EXPECT_EQ(bar->GetMenuLabel(index).ToStdWstring(), rows.front().french);
        const wxMenuItemList& items = bar->GetMenu(index)->GetMenuItems();
        ASSERT_EQ(items.size(), rows.size() - 1);
        auto item = items.begin();
        for (const TranslationRow& row : rows.subspan(1)) {
            const wxString shown = (*item++)->GetItemLabel();
            const auto english = AcceleratorOf(row.english);
            const auto shownAccelerator = AcceleratorOf(shown);
            // The English row has an accelerator, but the shown label has none.
            if (english && !shownAccelerator) {
                // wx dropped the hint, so the label shows the translated text alone.
                EXPECT_TRUE(IsPlainArrowKey(english->GetFlags(), english->GetKeyCode())) << row.key;
                const std::wstring french = row.french;
                // Only the French text before its tab is expected, so "text\tkey" must show as
                // "text".
                EXPECT_EQ(shown.ToStdWstring(), french.substr(0, french.find(L'\t'))) << row.key;
                continue;
            }
            EXPECT_EQ(shown.ToStdWstring(), row.french) << row.key;
            if (english) {
                // Comparing the ToString forms checks that the translated label keeps the same key
                // and modifiers as the English one.
                EXPECT_EQ(shownAccelerator->ToString(), english->ToString()) << row.key;
            }
        }
    }
    SetLanguage("en");
}
