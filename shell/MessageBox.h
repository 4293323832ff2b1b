#pragma once
// Message boxes whose buttons speak the user's language: the toolkit would label them from the
// system locale, which need not match the language chosen in the Options.
#include <string>

class wxWindow;

// Shows a modal message box owned by `owner` (may be null). `style` takes the wxMessageDialog
// flags: wxOK, wxOK | wxCANCEL, wxYES_NO or wxYES_NO | wxCANCEL, with one wxICON_ flag. The
// buttons are labelled from the translation table. Returns wxID_OK, wxID_CANCEL, wxID_YES or
// wxID_NO. Main thread only.
int ShowMessageBox(wxWindow* owner, const std::wstring& text, const std::wstring& caption, long style);

// Shows the program's pending notices (core/ProgramNotices.h) one box after the other, owned by
// the main window; a notice added while a box is open is shown after it.
void ShowProgramNotices();
