#include "shell/RecentFilesMenu.h"

#include "core/RecentFiles.h"
#include "core/Translation.h"
#include "platform/system/NumberText.h"
#include "platform/system/TextHelpers.h"
#include "resources/CommandIds.h"
#include "resources/MainMenu.h"

#include <wx/menu.h>

#include <algorithm>

namespace {

constexpr size_t MaxRecentLabel = 269;

wxMenu* RecentFilesSubmenu(wxMenuBar* menuBar)
{
    wxMenuItem* item = menuBar != nullptr ? menuBar->FindItem(RecentFilesSubmenuId) : nullptr;
    return item != nullptr ? item->GetSubMenu() : nullptr;
}

} // namespace

// The access keys run 1 to 9, then 0 for the tenth entry.
void RebuildRecentMenu(wxMenuBar* menuBar)
{
    wxMenu* submenu = RecentFilesSubmenu(menuBar);
    if (submenu == nullptr)
        return;
    while (submenu->GetMenuItemCount() > 0)
        submenu->Destroy(submenu->FindItemByPosition(0));
    if (RecentFileList.empty()) {
        submenu->Append(0, Translate(RecentFilesEmptyText));
        submenu->Enable(0, false);
        return;
    }
    for (size_t n = 0; n < RecentFileList.size() && n <= IDM_RECENT_LAST - IDM_RECENT_FIRST; ++n) {
        std::wstring label = L"&" + FormatInt(static_cast<long long>((n + 1) % 10)) + L" "
            + GetFileNamePart(RecentFileList[n]);
        // wx would read the text after a tab in a file name as a key binding.
        std::replace(label.begin(), label.end(), L'\t', L' ');
        submenu->Append(IDM_RECENT_FIRST + static_cast<int>(n), wxString(label.substr(0, MaxRecentLabel)));
    }
}
