#include "shell/UpdateCheck.h"

void ScheduleStartupUpdateCheck() {}

void StartUpdateCheck(wxWindow*, bool) {}
