#pragma once
// Notifications for the main window, safe to send from any thread. Each is queued to the
// application object, which hands it to the main window on the user-interface thread when the
// window still exists and drops it otherwise, so a worker may outlive the window.
#include <memory>

struct UpdateCheckResult;

void PostSpeechPending();
void PostMetaChanged();
void PostUrlOpened(int serial);
void PostTrayNotify(int trayMouseAction);
// outcome: a DownloadOutcome
void PostEpisodeDownloaded(int jobId, long outcome);
// The main window owns the result from receipt; null is ignored.
void PostUpdateChecked(std::shared_ptr<UpdateCheckResult> result);
void PostUpdateDownloaded();
void PostVideoFailed();
// A command for the dispatcher, as if chosen from the menu; param is the command's lParam.
void PostMainWindowCommand(int id, long param = 0);
