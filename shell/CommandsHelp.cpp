// Commands of the Help menu.
#include "shell/CommandDispatch.h"

#include "core/Translation.h"
#include "platform/system/ProgramFolders.h"
#include "platform/system/TextHelpers.h"
#include "playback/AudioEngine.h"
#include "resources/CommandIds.h"
#include "shell/MainWindow.h"
#include "shell/MessageBox.h"
#include "shell/TextViewer.h"
#include "shell/UpdateCheck.h"

#include <fstream>
#include <sstream>

namespace {

void ShowReadmeWarning(const char* key)
{
    ShowMessageBox(MainWindowHandle, Translate(key), Translate("Readme"), wxOK | wxICON_WARNING);
}

// The readme lies in docs/ beside the executable. It opens in the program's own viewer: the
// desktop's default for text may be a terminal editor that cannot start from here, and the viewer
// reads the same way under every screen reader.
void OpenReadme()
{
    std::ifstream file(WideToUtf8(ProgramDirectory()) + "/docs/readme.txt", std::ios::binary);
    std::ostringstream text;
    if (!(text << file.rdbuf())) {
        ShowReadmeWarning("Could not open readme.txt. Make sure the docs folder is present alongside larkspindle.");
        return;
    }
    ShowNamedTextViewer(MainWindowHandle, Translate("Readme"), Utf8ToWide(text.str()), Translate("Readme"));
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
