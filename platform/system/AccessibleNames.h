#pragma once
// What the screen reader reads of a widget the toolkit leaves unnamed. On GTK, wx gives its own
// windows (panels it draws itself) no accessible name or role; these set them on the widget's ATK
// object, which AT-SPI exposes. The widget arguments are GtkWidget pointers (wxWindow::GetHandle);
// null does nothing. User-interface thread only.
#include <string>

// Names the widget (UTF-8), as a label would; an unchanged name raises no change event.
void SetAccessibleName(void* gtkWidget, const std::string& name);

// Ties a label to the control it names: the label's mnemonic moves the focus there, and the
// control and every focusable widget of it (the tree view inside a list's scrolled window, the
// entry and buttons of a composite picker) are named (UTF-8) as the label reads without its "&".
// The label may be null for a control that has no label of its own.
void TieLabelToControl(void* gtkLabel, void* gtkControl, const std::string& name);

// Presses the mnemonic of the key (a GDK keyval, typed with Alt) in the widget's window, as GTK
// does before the focused widget sees the key; true when a label or button took it.
bool PressMnemonic(void* gtkWidget, unsigned keyval);

// A text that explains (a page's hint) names no control: the toolkit would tie it to the control
// after it, and the screen reader would read it in place of that control's own label.
void KeepTextFromLabelling(void* gtkLabel);

// Ties a text that explains a control (the unit after a field: "minutes (0 = no limit)") to it:
// the screen reader reads the text (UTF-8) as the description of the control and of every
// focusable widget of it, and no longer as a loose text of the window, which it reads out with
// the window's name. The text names no control.
void DescribeControlByText(void* gtkLabel, void* gtkControl, const std::string& text);

// Names a control that has no label of its own, as TieLabelToControl does.
void SetControlAccessibleName(void* gtkControl, const std::string& name);

// Gives the widget the status-bar role, so "read status bar" finds it, and its fields' text as
// its name (UTF-8), kept current by calling again with every change.
void SetAccessibleStatusBar(void* gtkWidget, const std::string& text);

// From this call on, every dialog window is read as a dialog, as the toolkit's own dialogs are
// (wx makes them plain windows, read as frames). Idempotent.
void ReadDialogsAsDialogs();

// From this call on, every message box shown reads as the user sees it: named by its caption
// (GTK names it by its icon, "Warning", "Error"), its text of several lines read as one line,
// and without GTK's empty secondary label, which the screen reader would meet as a focusable
// object without a name. Idempotent.
void ReadMessageBoxesAsShown();

