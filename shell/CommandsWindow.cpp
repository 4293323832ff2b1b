// Commands of the main window itself: leaving, the tray, the Options dialog and the song history.
#include "shell/CommandDispatch.h"

#include "resources/CommandIds.h"
#include "shell/MainWindow.h"
#include "shell/OptionsDialog.h"
#include "shell/SmallDialogs.h"
#include "shell/TrayIcon.h"

bool HandleWindowCommand(int id, long)
{
    switch (id) {
    // Closing runs the whole shut-down, exactly as closing the window by the title bar does.
    case IDM_EXIT:
    case IDM_TRAY_EXIT:
        if (MainWindowHandle != nullptr)
            MainWindowHandle->Close(true);
        return true;
    case IDM_OPTIONS: ShowOptions(MainWindowHandle); return true;
    case IDM_HIDE_TO_TRAY: HideToTray(MainWindowHandle); return true;
    case IDM_TRAY_RESTORE: RestoreWindow(MainWindowHandle); return true;
    case IDM_TOGGLE_WINDOW: ToggleWindow(MainWindowHandle); return true;
    case IDM_SONG_HISTORY: ShowSongHistory(MainWindowHandle); return true;
    default: return false;
    }
}
