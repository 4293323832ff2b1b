/*
 * Builds the small label, field and button pieces the online dialogs share, tying each label to
 * its control through the accessible-name helpers once the label's mnemonic marker is stripped. A
 * char hook hands Alt and a letter to the dialog's mnemonics before the focused field sees it.
 * AddOkCancelAndFit ends a form with the program's own OK and Cancel and a minimum width.
 */
#include "online/ui/DialogLabels.h"

#include "core/Translation.h"
#include "platform/system/AccessibleNames.h"
#include "platform/system/ButtonText.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <string>

namespace {

std::string WithoutMnemonic(const wxString& text)
{
    // wxStrip_Mnemonics takes out only the & markers, so "&Feed URL:" is named "Feed URL:".
    return std::string(wxStripMenuCodes(text, wxStrip_Mnemonics).ToUTF8().data());
}

} // namespace

void TieLabel(wxStaticText* label, wxWindow* control)
{
    ::TieLabelToControl(label->GetHandle(), control->GetHandle(), WithoutMnemonic(label->GetLabel()));
}

void PutLabelKeysFirst(wxWindow* dialog)
{
    dialog->Bind(wxEVT_CHAR_HOOK, [dialog](wxKeyEvent& event) {
        // Skip(false) keeps the key only when exactly Alt is held and PressMnemonic handled it;
        // any other key goes on to the focused control.
        event.Skip(event.GetModifiers() != wxMOD_ALT || !::PressMnemonic(dialog->GetHandle(), event.GetRawKeyCode()));
    });
}

void DescribeControl(wxStaticText* text, wxWindow* control)
{
    ::DescribeControlByText(text->GetHandle(), control->GetHandle(), WithoutMnemonic(text->GetLabel()));
}

void NameControl(wxWindow* control, const wxString& text)
{
    ::TieLabelToControl(nullptr, control->GetHandle(), WithoutMnemonic(text));
}

wxTextCtrl* AddLabelledField(wxWindow* parent, wxSizer* sizer, const wxString& label, int id, unsigned long limit, long style)
{
    auto* text = new wxStaticText(parent, wxID_ANY, label);
    auto* field = new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, style);
    field->SetMaxLength(limit);
    TieLabel(text, field);
    sizer->Add(text, 0, wxLEFT | wxRIGHT | wxTOP, 6);
    sizer->Add(field, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
    return field;
}

wxStdDialogButtonSizer* OkCancelButtons(wxDialog* dialog)
{
    auto* buttons = new wxStdDialogButtonSizer;
    auto* ok = new wxButton(dialog, wxID_OK, Translate("OK"));
    auto* cancel = new wxButton(dialog, wxID_CANCEL, Translate("Cancel"));
    // The toolkit's stock buttons would bring letters of their own, which the fields use; Enter
    // and Escape press these.
    SetOwnButtonText(ok->GetHandle(), TranslateUtf8("OK"));
    SetOwnButtonText(cancel->GetHandle(), TranslateUtf8("Cancel"));
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(cancel);
    buttons->Realize();
    return buttons;
}

void AddOkCancelAndFit(wxDialog* dialog, wxSizer* sizer)
{
    sizer->Add(OkCancelButtons(dialog), 0, wxALL | wxALIGN_RIGHT, 6);
    dialog->SetSizerAndFit(sizer);
    // Keeps the fitted height and raises only the width, e.g. a fitted 350 x 200 becomes 480 x
    // 200, while a width of 600 stays 600.
    dialog->SetSize(wxSize(std::max(dialog->GetSize().x, 480), dialog->GetSize().y));
}
