#include "shell/TextViewer.h"

#include "core/Translation.h"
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

// A text of many lines (a readme) gets room to be read by sight too.
void FitToText(wxDialog& dialog, const std::wstring& text)
{
    if (text.find(L'\n') == std::wstring::npos)
        return;
    dialog.SetClientSize(dialog.ConvertDialogToPixels(wxSize(400, 260)));
    PlaceControl(dialog, IDC_TEXT_VIEW, 7, 7, 386, 246);
}

} // namespace

void ShowNamedTextViewer(wxWindow* owner, const std::wstring& caption, const std::wstring& text, const std::wstring& textName)
{
    wxDialog dialog;
    CreateDialogFromLayout(dialog, owner, TextViewerLayout());
    dialog.SetTitle(wxString(caption));
    auto* view = FindControl<wxTextCtrl>(dialog, IDC_TEXT_VIEW);
    view->ChangeValue(wxString(text));
    NameControl(view, textName);
    FitToText(dialog, text);
    dialog.Bind(wxEVT_CHAR_HOOK, [&dialog](wxKeyEvent& event) { CloseOnEscapeOrEnter(dialog, event); });
    view->SetFocus();
    // Read from the top: the first Down goes to the second line, as in any document.
    view->SetInsertionPoint(0);
    view->ShowPosition(0);
    dialog.ShowModal();
}

void ShowTextViewer(wxWindow* owner, const std::wstring& caption, const std::wstring& text)
{
    // Named for what it holds: the caption is the window's, which the screen reader says already.
    ShowNamedTextViewer(owner, caption, text, Translate("Text"));
}
