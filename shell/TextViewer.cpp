#include "shell/TextViewer.h"

#include "playback/ui/DialogBuilder.h"

#include <wx/textctrl.h>

namespace {

// Escape and Enter close the viewer from the text itself, which would otherwise keep Enter.
void CloseOnEscapeOrEnter(wxDialog& dialog, wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (key == WXK_ESCAPE || key == WXK_RETURN || key == WXK_NUMPAD_ENTER)
        dialog.EndModal(wxID_CANCEL);
    else
        event.Skip();
}

} // namespace

void ShowTextViewer(wxWindow* owner, const std::wstring& caption, const std::wstring& text)
{
    wxDialog dialog;
    CreateDialogFromLayout(dialog, owner, TextViewerLayout());
    dialog.SetTitle(wxString(caption));
    auto* view = FindControl<wxTextCtrl>(dialog, IDC_TEXT_VIEW);
    view->ChangeValue(wxString(text));
    NameControl(view, caption);
    dialog.Bind(wxEVT_CHAR_HOOK, [&dialog](wxKeyEvent& event) { CloseOnEscapeOrEnter(dialog, event); });
    view->SetFocus();
    view->SelectAll();
    dialog.ShowModal();
}
