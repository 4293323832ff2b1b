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

constexpr const char* NoReadmeViewerText
    = "Could not open readme.txt: no program to open it was found. Install xdg-utils and a text viewer.";

void ShowReadmeWarning(const char* key)
{
    ShowMessageBox(MainWindowHandle, Translate(key), Translate("Readme"), wxOK | wxICON_WARNING);
}

// The readme lies in docs/ beside the executable; the desktop's default viewer opens it. A readme
// that is there but finds no program to open it is not reported as missing.
void OpenReadme()
{
    const wxString path = wxFileName(wxString(ProgramDirectory()) + "/docs/readme.txt").GetFullPath();
    if (!wxFileName::FileExists(path)) {
        ShowReadmeWarning("Could not open readme.txt. Make sure the docs folder is present alongside larkspindle.");
        return;
    }
    if (!wxLaunchDefaultApplication(path))
        ShowReadmeWarning(NoReadmeViewerText);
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
