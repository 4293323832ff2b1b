#include "shell/UpdateInstall.h"

void ShowUpdateResult(wxWindow*, const UpdateCheckResult&, bool) {}

void InstallUpdate() {}
