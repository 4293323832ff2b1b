#pragma once
// What the screen reader reads of a widget the toolkit leaves unnamed. On GTK, wx gives its own
// windows (panels it draws itself) no accessible name or role; these set them on the widget's ATK
// object, which AT-SPI exposes. The widget arguments are GtkWidget pointers (wxWindow::GetHandle);
// null does nothing. User-interface thread only.
#include <string>

// Names the widget (UTF-8), as a label would; an unchanged name raises no change event.
void SetAccessibleName(void* gtkWidget, const std::string& name);

// Ties a dialog's label to the control it names: the label's mnemonic moves the focus there, and
// every focusable widget of the control (the tree view inside a list's scrolled window, the entry
// and buttons of a composite picker) is named (UTF-8) as the label reads without its "&".
void TieLabel(void* gtkLabel, void* gtkControl, const std::string& name);

// Names a control (UTF-8). A scrolled window stands for the list or text view inside it, which is
// what takes the focus.
void SetControlAccessibleName(void* gtkWidget, const std::string& name);

// Ties a label to the control it labels: the label's mnemonic moves the focus to the control,
// the screen reader finds the labelled-by relation, and the control is named (UTF-8, without the
// mnemonic). The control may be a scrolled window, as for SetControlAccessibleName.
void TieLabelToControl(void* gtkLabel, void* gtkControl, const std::string& name);

// Gives the widget the status-bar role, so "read status bar" finds it, and its fields' text as
// its name (UTF-8), kept current by calling again with every change.
void SetAccessibleStatusBar(void* gtkWidget, const std::string& text);

// Message boxes without a secondary text keep GTK's empty secondary label, which the screen
// reader meets as a focusable object without a name; from this call on it is left out of the
// focus chain of every message box shown. Idempotent.
void LeaveOutEmptyMessageLabels();

// Ties a label to the control it names, as a dialog's label before its control does on Windows:
// the label's mnemonic moves the focus to the control, and the control's accessible name becomes
// the label's text without the mnemonic. gtkLabel is the GtkLabel of a static text; gtkControl
// is the focusable widget (the GtkEntry of a text field, the GtkTreeView of a list).
void TieLabelToControl(void* gtkLabel, void* gtkControl);
