#include "shell/UpdateCheck.h"

#include "core/AppSettings.h"
#include "online/YtdlpUpdater.h"
#include "shell/MainWindowMessages.h"

void ScheduleStartupUpdateCheck()
{
    // A user who turned update checks off expects the program to stay quiet on the network, so
    // the yt-dlp updater waits for the same setting.
    if (!CheckForUpdates)
        return;
    StartDelayedUpdateCheck();
    StartYtdlpUpdate();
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
