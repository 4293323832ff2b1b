// Commands of the internet sources and the scheduler.
#include "shell/CommandDispatch.h"

#include "online/ui/PodcastsDialog.h"
#include "online/ui/RadioDialog.h"
#include "online/ui/SchedulerDialog.h"
#include "online/ui/VideoSearchDialog.h"
#include "resources/CommandIds.h"
#include "shell/MainWindow.h"
#include "shell/TextViewer.h"

// Each command opens its dialog with the main window as parent, and param is ignored.
bool HandleOnlineCommand(int id, long)
{
    switch (id) {
    case IDM_YOUTUBE: ShowVideoSearch(MainWindowHandle); return true;
    case IDM_RADIO: ShowRadioDialog(MainWindowHandle); return true;
    case IDM_ADD_FAVORITE: AddStreamToFavorites(MainWindowHandle); return true;
    // The podcasts dialog is handed ShowTextViewer as a function pointer rather than including the
    // viewer itself.
    case IDM_PODCASTS: ShowPodcastsDialog(MainWindowHandle, ShowTextViewer); return true;
    case IDM_SCHEDULE: ShowSchedulerDialog(MainWindowHandle); return true;
    default: return false;
    }
}
