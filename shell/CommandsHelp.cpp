// Commands of the Help menu.
#include "shell/CommandDispatch.h"

#include "core/Translation.h"
#include "platform/system/ProgramFolders.h"
#include "playback/AudioEngine.h"
#include "resources/CommandIds.h"
#include "shell/MainWindow.h"
#include "shell/MessageBox.h"
#include "shell/UpdateCheck.h"

#include <wx/filename.h>
#include <wx/utils.h>

namespace {

// The readme lies in docs/ beside the executable; the desktop's default viewer opens it.
void OpenReadme()
{
    const wxString path = wxFileName(wxString(ProgramDirectory()) + "/docs/readme.txt").GetFullPath();
    if (wxFileName::FileExists(path) && wxLaunchDefaultApplication(path))
        return;
    ShowMessageBox(MainWindowHandle,
        Translate("Could not open readme.txt. Make sure the docs folder is present alongside larkspindle."),
        Translate("Readme"), wxOK | wxICON_WARNING);
}

void ShowLoadedPlugins()
{
    ShowMessageBox(MainWindowHandle, DescribeLoadedPlugins(), Translate("Loaded Plugins"),
        wxOK | wxICON_INFORMATION);
}

} // namespace

bool HandleHelpCommand(int id, long)
{
    switch (id) {
    case IDM_README: OpenReadme(); return true;
    case IDM_CHECK_UPDATES: StartUpdateCheck(MainWindowHandle, false); return true;
    case IDM_LOADED_PLUGINS: ShowLoadedPlugins(); return true;
    default: return false;
    }
}
