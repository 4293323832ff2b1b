#pragma once
// Dialogs that the toolkit runs in a loop of its own (GTK's message dialogs run gtk_dialog_run,
// not the wx modal loop). User-interface thread only.

// Answers a shown GTK dialog (a GtkWidget pointer, wxWindow::GetHandle) with Cancel, which ends
// the loop that runs it; false when the widget is null, no GTK dialog, or not shown.
bool CancelShownNativeDialog(void* gtkWidget);
