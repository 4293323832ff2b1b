/*
 * Turns each OptionPage layout into a wxPanel on the notebook. CreateControl makes the wx control
 * for each OptionControl kind, and BuildPage stacks them top to bottom, putting each label on one
 * row with the control after it. The accessibility helpers then give each focusable control its
 * spoken name. Control ids come from the layout, so the code that fills and reads the dialog can
 * find each control with FindWindow by that id.
 */
#include "shell/OptionsPages.h"

#include "core/Translation.h"
#include "platform/system/AccessibleNames.h"
#include "platform/system/TextHelpers.h"
#include "resources/OptionsDialogLayout.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace {

// Pixels of border around each row and between a label and the control beside it.
constexpr int Gap = 4;

std::string WithoutMnemonic(const wxString& label)
{
    // RemoveMnemonics drops the access-key ampersand, so a label "&Device:" gives the spoken name
    // "Device:".
    return wxControl::RemoveMnemonics(label).utf8_string();
}

wxString TextOf(const OptionControl& control)
{
    // Kinds without text in the layout, such as choices and edit fields, get an empty string
    // instead of a translation.
    return control.text == nullptr ? wxString() : wxString(Translate(control.text));
}

// The field keeps digits only, whether typed, pasted or committed by an input method.
void AcceptDigitsOnly(wxTextCtrl* field)
{
    field->Bind(wxEVT_TEXT, [field](wxCommandEvent& event) {
        const wxString text = field->GetValue();
        wxString digits;
        for (wxUniChar letter : text) {
            if (letter >= '0' && letter <= '9')
                digits += letter;
        }
        if (digits != text) {
            // The caret moves back by the number of characters removed, but not below 0: with
            // "12a3" and the caret at 3, digits is "123" and the caret goes to 2.
            const long removedBefore = field->GetInsertionPoint() - static_cast<long>(text.length() - digits.length());
            // ChangeValue raises no wxEVT_TEXT, so this handler does not run again on its own
            // result.
            field->ChangeValue(digits);
            field->SetInsertionPoint(std::max(0L, removedBefore));
        }
        // Skip lets any other handler of the text event still see the change.
        event.Skip();
    });
}

wxWindow* CreateControl(wxWindow* page, const OptionControl& control)
{
    // A negative layout id lets wx assign one.
    const int id = control.id < 0 ? wxID_ANY : control.id;
    switch (control.kind) {
    case OptionKind::Label:
    case OptionKind::Hint: return new wxStaticText(page, id, TextOf(control));
    case OptionKind::Check: return new wxCheckBox(page, id, TextOf(control));
    case OptionKind::Choice: return new wxChoice(page, id);
    case OptionKind::Edit: return new wxTextCtrl(page, id);
    case OptionKind::Number: {
        auto* field = new wxTextCtrl(page, id);
        AcceptDigitsOnly(field);
        return field;
    }
    case OptionKind::ReadOnly: return new wxTextCtrl(page, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    case OptionKind::Password: return new wxTextCtrl(page, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    // Lists are the only kind given a height here, 150 pixels, and BuildPage also widens them to
    // the page.
    case OptionKind::List: return new wxListBox(page, id, wxDefaultPosition, wxSize(-1, 150), 0, nullptr, wxLB_SINGLE);
    case OptionKind::Button: return new wxButton(page, id, TextOf(control));
    }
    return nullptr;
}

// A label and the control it names share a row; every other control has a row of its own.
void BuildPage(wxNotebook& notebook, const OptionPage& layout)
{
    auto* page = new wxPanel(&notebook);
    auto* rows = new wxBoxSizer(wxVERTICAL);
    // Holds a label until the next control arrives, which then shares its row.
    wxStaticText* pendingLabel = nullptr;
    for (const OptionControl& control : layout.controls) {
        wxWindow* window = CreateControl(page, control);
        if (control.kind == OptionKind::Hint)
            KeepTextFromLabelling(window->GetHandle());
        if (control.kind == OptionKind::Label) {
            pendingLabel = static_cast<wxStaticText*>(window);
            continue;
        }
        if (pendingLabel != nullptr) {
            auto* row = new wxBoxSizer(wxHORIZONTAL);
            row->Add(pendingLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, Gap);
            row->Add(window, 1, wxALIGN_CENTER_VERTICAL);
            rows->Add(row, 0, wxEXPAND | wxALL, Gap);
            TieLabelToControl(pendingLabel->GetHandle(), window->GetHandle(), WithoutMnemonic(pendingLabel->GetLabel()));
            pendingLabel = nullptr;
            continue;
        }
        // A List spans the page's width; other controls on a row of their own keep their own size.
        rows->Add(window, 0, (control.kind == OptionKind::List ? wxEXPAND : 0) | wxALL, Gap);
        // A list has no label tied to it, so its spoken name comes from its own layout text.
        if (control.kind == OptionKind::List)
            SetControlAccessibleName(window->GetHandle(), TranslateUtf8(control.text));
    }
    page->SetSizer(rows);
    notebook.AddPage(page, wxString(Translate(layout.tab)));
}

} // namespace

void BuildOptionsPages(wxNotebook& notebook)
{
    // Pages are added in the order OptionsPages returns them, which is the order of the tabs.
    for (const OptionPage& page : OptionsPages())
        BuildPage(notebook, page);
    // The chooser button's text is "..."; the screen reader says what it does.
    if (wxWindow* chooser = notebook.FindWindow(IDC_OPT_IR_CHOOSE))
        SetControlAccessibleName(chooser->GetHandle(), TranslateUtf8("Select Impulse Response file"));
}
