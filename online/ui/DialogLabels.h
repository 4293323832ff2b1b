#pragma once
// Labels tied to their controls for the screen reader (platform/system/AccessibleNames.h).
#include <wx/string.h>

class wxDialog;
class wxSizer;
class wxStdDialogButtonSizer;
class wxStaticText;
class wxTextCtrl;
class wxWindow;

// The label's text without its "&" names every focusable part of the control, and the label's
// mnemonic moves the focus there.
void TieLabel(wxStaticText* label, wxWindow* control);
// Alt and a label's letter move the focus from every field of the dialog, as GTK has it: a field
// that filters what is typed (a date or time picker, a digits-only field) would otherwise refuse
// the letter and so keep it from the label.
void PutLabelKeysFirst(wxWindow* dialog);
// The text (a unit after a field) is read as the control's description, not as a loose text of
// the dialog.
void DescribeControl(wxStaticText* text, wxWindow* control);
// Names a control that has no label of its own.
void NameControl(wxWindow* control, const wxString& text);
// A label over a text field of at most limit characters, tied to it, both added to the sizer.
wxTextCtrl* AddLabelledField(wxWindow* parent, wxSizer* sizer, const wxString& label, int id, unsigned long limit,
    long style = 0);
// OK (the default button) and Cancel in the program's texts, never the toolkit's stock ones.
wxStdDialogButtonSizer* OkCancelButtons(wxDialog* dialog);
// Ends a small form: OK (the default button) and Cancel at the bottom right, the dialog fitted
// to the sizer and at least 480 pixels wide, so long addresses stay readable.
void AddOkCancelAndFit(wxDialog* dialog, wxSizer* sizer);
