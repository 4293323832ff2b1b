#include "shell/TranslateWindow.h"

#include "core/Translation.h"

#include "platform/system/TextHelpers.h"

#include <wx/menu.h>
#include <wx/window.h>

namespace {

constexpr size_t MaxUtf8Key = 1023;

// The translated text, or the text unchanged when it cannot be a key.
wxString TranslatedLabel(const wxString& text)
{
    const std::string key = WideToUtf8(text.ToStdWstring());
    if (key.empty() || key.size() > MaxUtf8Key)
        return text;
    return wxString(Translate(key));
}

// Menu labels carry their accelerator after a tab; wx makes a key binding of that text, so a
// translated key name would lose the shortcut. The text before the tab is translated (the whole
// label is tried first, as the table keys hold the hint), and the accelerator is kept.
wxString TranslatedMenuLabel(const wxString& label)
{
    const int tab = label.Find('\t');
    if (tab == wxNOT_FOUND) {
        const std::string key = MenuKeyForHintlessLabel(WideToUtf8(label.ToStdWstring()));
        return key.empty() ? TranslatedLabel(label) : wxString(Translate(key)).BeforeFirst('\t');
    }
    const wxString accelerator = label.Mid(static_cast<size_t>(tab));
    wxString whole = TranslatedLabel(label);
    const int translatedTab = whole.Find('\t');
    wxString text = translatedTab == wxNOT_FOUND ? whole : whole.Left(static_cast<size_t>(translatedTab));
    return text + accelerator;
}

void TranslateOwnLabel(wxWindow* window)
{
    const wxString current = window->GetLabel();
    if (current.empty())
        return;
    const wxString translated = TranslatedLabel(current);
    if (translated != current)
        window->SetLabel(translated);
}

} // namespace

void TranslateWindow(wxWindow* window)
{
    if (window == nullptr)
        return;
    for (wxWindow* child : window->GetChildren())
        TranslateOwnLabel(child);
    TranslateOwnLabel(window);
}

void TranslateMenu(wxMenu* menu)
{
    if (menu == nullptr)
        return;
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSeparator())
            continue;
        const wxString label = item->GetItemLabel();
        if (!label.empty()) {
            const wxString translated = TranslatedMenuLabel(label);
            if (translated != label)
                item->SetItemLabel(translated);
        }
        TranslateMenu(item->GetSubMenu());
    }
}

void TranslateMenu(wxMenuBar* menuBar)
{
    if (menuBar == nullptr)
        return;
    for (size_t i = 0; i < menuBar->GetMenuCount(); ++i) {
        const wxString title = menuBar->GetMenuLabel(i);
        const wxString translated = TranslatedLabel(title);
        if (translated != title)
            menuBar->SetMenuLabel(i, translated);
        TranslateMenu(menuBar->GetMenu(i));
    }
}
