#include "shell/MessageBox.h"

#include "core/ProgramNotices.h"
#include "core/Translation.h"
#include "platform/system/AccessibleNames.h"
#include "shell/MainWindow.h"

#include <wx/msgdlg.h>

namespace {

// The toolkit's own labels carry a mnemonic on their first letter; ours keep it, and the first
// letters of OK, Cancel, Yes and No differ in both languages.
wxString ButtonLabel(const char* key)
{
    return L"&" + wxString(Translate(key));
}

void LabelButtons(wxMessageDialog& dialog, long style)
{
    const bool cancel = (style & wxCANCEL) != 0;
    if ((style & wxYES_NO) == wxYES_NO) {
        if (cancel)
            dialog.SetYesNoCancelLabels(ButtonLabel("BTN_YES"), ButtonLabel("BTN_NO"), ButtonLabel("BTN_CANCEL"));
        else
            dialog.SetYesNoLabels(ButtonLabel("BTN_YES"), ButtonLabel("BTN_NO"));
    } else if (cancel) {
        dialog.SetOKCancelLabels(ButtonLabel("BTN_OK"), ButtonLabel("BTN_CANCEL"));
    } else {
        dialog.SetOKLabel(ButtonLabel("BTN_OK"));
    }
}

} // namespace

int ShowMessageBox(wxWindow* owner, const std::wstring& text, const std::wstring& caption, long style)
{
    // wx shows an OK button when neither OK nor Yes/No is asked for; ask for it so it is labelled.
    if ((style & (wxOK | wxYES_NO)) == 0)
        style |= wxOK;
    ReadMessageBoxesAsShown();
    wxMessageDialog dialog(owner, wxString(text), wxString(caption), style);
    LabelButtons(dialog, style);
    return dialog.ShowModal();
}

void ShowProgramNotices()
{
    static bool showing = false;
    if (showing)
        return;
    showing = true;
    for (auto notices = TakeProgramNotices(); !notices.empty(); notices = TakeProgramNotices()) {
        for (const std::wstring& notice : notices)
            ShowMessageBox(MainWindowHandle, notice, L"Larkspindle", wxOK | wxICON_WARNING);
    }
    showing = false;
}
