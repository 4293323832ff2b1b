#pragma once
// The Add/Edit Scheduled Event dialog. User-interface thread.
#include "core/Database.h"

class wxWindow;

// Runs the dialog modally; edited null adds an event. True when the event was saved.
bool RunScheduleEditDialog(wxWindow* owner, const ScheduledEvent* edited);
