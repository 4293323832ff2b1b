#pragma once
// Offering, downloading and installing a newer release. Boxes and spoken texts here are English
// only; the progress dialog's texts are translated as every dialog's are.
#include "shell/UpdateCheck.h"

class wxWindow;

// Tells the user what the check found and, when they accept the update, starts its download
// behind a progress dialog with a Cancel button. A silent check speaks up only for an update.
void ShowUpdateResult(wxWindow* owner, const UpdateCheckResult& result, bool silent);

// The download's notifications, on the user-interface thread.
void ShowUpdateProgress();
void EndUpdateProgress();
void ReportUpdateDownloadFailure();

// Runs after the accepted update has been downloaded and verified: hands it on and closes the
// program, or says why it could not.
void InstallUpdate();
