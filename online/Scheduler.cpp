#include "online/Scheduler.h"

void ShowSchedulerDialog(wxWindow*) {}

void FireDueScheduledEvents() {}

void EndScheduledEvent() {}
