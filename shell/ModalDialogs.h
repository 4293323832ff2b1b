#pragma once
// The modal dialogs that run, innermost last. A modal dialog's object usually lives on the stack
// of the ShowModal that runs it, so nothing may destroy it (or its owner) before that call has
// returned. User-interface thread only.

// From this call on, every modal dialog (wx's own and the toolkit's message boxes) is tracked
// while it runs. Idempotent.
void TrackModalDialogs();

// Whether a modal dialog still runs; ends the innermost one with Cancel unless it is ending. Its
// ShowModal returns only once the event handler that called this has returned, so the caller
// tries again later until this answers false.
bool EndInnermostModalDialog();
