#include "shell/UpdateCheck.h"

#include "core/AppSettings.h"
#include "shell/MainWindowMessages.h"

void ScheduleStartupUpdateCheck()
{
    if (CheckForUpdates)
        StartDelayedUpdateCheck();
}

void StartUpdateCheck(wxWindow*, bool silent)
{
    StartUpdateCheckThread(silent);
}

void PostCheckedRelease(int serial)
{
    if (auto checked = TakeCheckedRelease(serial))
        PostUpdateChecked(std::make_shared<UpdateCheckResult>(UpdateCheckResult{std::move(*checked)}));
}
