#pragma once
// Offering, downloading and installing a newer release.
#include "shell/UpdateCheck.h"

class wxWindow;

// Tells the user what the check found and offers the update.
void ShowUpdateResult(wxWindow* owner, const UpdateCheckResult& result, bool silent);
// Runs after the accepted update has been downloaded.
void InstallUpdate();
