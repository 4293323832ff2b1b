/*
 * Turns a DialogLayout into a live wxDialog. It creates the dialog with its translated caption and
 * a client size converted from dialog units, then creates each control in layout order at its
 * converted place. A Label is held back until the next control that is not a Hint, and that
 * control's accessible name becomes the label's text without mnemonic marks. Controls with no
 * label before them take the layout's translated name instead. Escape is bound on the dialog for
 * dialogs that lack Cancel. The helpers at the end let resizable dialogs find controls by layout
 * id and place them again in dialog units.
 */
#include "playback/ui/DialogBuilder.h"

#include "core/Translation.h"
#include "platform/system/AccessibleNames.h"
#include "platform/system/ButtonText.h"
#include "platform/system/TextHelpers.h"
#include "playback/ui/BatchListBox.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// The label as the screen reader says it: without the mnemonic's "&" ("&&" is one "&").
std::string WithoutMnemonic(const std::wstring& label)
{
    // An '&' followed by another character is dropped and that character kept: "&Save" gives
    // "Save", and "A&&B" gives "A&B". A trailing '&' is kept.
    std::wstring plain;
    for (size_t i = 0; i < label.size(); ++i) {
        if (label[i] == L'&' && i + 1 < label.size())
            ++i;
        plain += label[i];
    }
    return WideToUtf8(plain);
}

wxString TextOf(const ControlLayout& control)
{
    // A control with no text gets an empty label.
    return control.text == nullptr ? wxString() : wxString(Translate(control.text));
}

wxWindow* CreateControl(wxDialog& dialog, const ControlLayout& control)
{
    const wxPoint at = dialog.ConvertDialogToPixels(wxPoint(control.x, control.y));
    const wxSize size = dialog.ConvertDialogToPixels(wxSize(control.width, control.height));
    // A negative layout id lets the toolkit pick one. Any other id goes through WindowIdOf, so
    // IDC_OK and IDC_CANCEL become the toolkit's OK and Cancel.
    const int id = control.id < 0 ? wxID_ANY : WindowIdOf(control.id);
    switch (control.kind) {
    case ControlKind::Label:
    case ControlKind::Hint: return new wxStaticText(&dialog, id, TextOf(control), at, size);
    case ControlKind::Edit: return new wxTextCtrl(&dialog, id, wxEmptyString, at, size);
    case ControlKind::ReadOnlyText:
        return new wxTextCtrl(&dialog, id, wxEmptyString, at, size, wxTE_MULTILINE | wxTE_READONLY | wxVSCROLL);
    case ControlKind::List: return new BatchListBox(&dialog, id, wxLB_SINGLE, at, size);
    case ControlKind::MultiList: return new BatchListBox(&dialog, id, wxLB_EXTENDED, at, size);
    // Only the width is taken from the layout; -1 leaves the choice's height to the toolkit.
    case ControlKind::Choice: return new wxChoice(&dialog, id, at, wxSize(size.x, -1));
    case ControlKind::Button:
    case ControlKind::DefaultButton: {
        auto* button = new wxButton(&dialog, id, TextOf(control), at, size);
        // Never the toolkit's stock OK or Cancel: their letters and language are not the program's.
        SetOwnButtonText(button->GetHandle(), TextOf(control).utf8_string());
        return button;
    }
    // The gauge's range is 0 to 100.
    case ControlKind::Progress: return new wxGauge(&dialog, id, 100, at, size);
    }
    return nullptr;
}

// Escape closes the dialog from every control: the toolkit does so only through a Cancel button,
// which not every dialog has.
void CloseOnEscape(wxDialog& dialog)
{
    dialog.Bind(wxEVT_CHAR_HOOK, [&dialog](wxKeyEvent& event) {
        // Only a plain Escape, only while modal, and only when there is no Cancel button. In every
        // other case the key is skipped on, so a Cancel button's own handling acts. Returning
        // without Skip consumes the key.
        if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE && dialog.IsModal() &&
            dialog.FindWindow(wxID_CANCEL) == nullptr) {
            dialog.EndModal(wxID_CANCEL);
            return;
        }
        event.Skip();
    });
}

} // namespace

int WindowIdOf(int layoutId)
{
    switch (layoutId) {
    case IDC_OK: return wxID_OK;
    case IDC_CANCEL: return wxID_CANCEL;
    default: return layoutId;
    }
}

void CreateDialogFromLayout(wxDialog& dialog, wxWindow* owner, const DialogLayout& layout)
{
    // Resizable layouts also get a sizing border and minimize and maximize boxes.
    long style = wxDEFAULT_DIALOG_STYLE;
    if (layout.resizable)
        style |= wxRESIZE_BORDER | wxMINIMIZE_BOX | wxMAXIMIZE_BOX;
    dialog.Create(owner, wxID_ANY, wxString(Translate(layout.caption)), wxDefaultPosition, wxDefaultSize, style);
    dialog.SetClientSize(dialog.ConvertDialogToPixels(wxSize(layout.width, layout.height)));
    CloseOnEscape(dialog);
    // The last Label seen, waiting for the control it names.
    wxStaticText* pendingLabel = nullptr;
    bool defaultSet = false;
    for (const ControlLayout& control : layout.controls) {
        wxWindow* window = CreateControl(dialog, control);
        // A Hint is marked with KeepTextFromLabelling. Below, it neither takes nor clears a
        // pending label.
        if (control.kind == ControlKind::Hint)
            KeepTextFromLabelling(window->GetHandle());
        // A Label is not named or made default itself. A second Label before any control replaces
        // the first.
        if (control.kind == ControlKind::Label) {
            pendingLabel = static_cast<wxStaticText*>(window);
            continue;
        }
        // Only the first DefaultButton in layout order becomes the default.
        if (control.kind == ControlKind::DefaultButton && !defaultSet) {
            static_cast<wxButton*>(window)->SetDefault();
            defaultSet = true;
        }
        // For Label, Hint, Edit, the Edit gets the label's text, since the Hint passes the pending
        // label on. A Hint with a name still gets that name through the branch below.
        if (pendingLabel != nullptr && control.kind != ControlKind::Hint) {
            TieLabelToControl(pendingLabel->GetHandle(), window->GetHandle(),
                WithoutMnemonic(pendingLabel->GetLabel().ToStdWstring()));
            pendingLabel = nullptr;
        } else if (control.name != nullptr) {
            // Used only when no label is pending, or for a Hint.
            SetControlAccessibleName(window->GetHandle(), TranslateUtf8(control.name));
        }
    }
}

void NameControl(wxWindow* control, const std::wstring& name)
{
    // A null control is ignored.
    if (control != nullptr)
        SetControlAccessibleName(control->GetHandle(), WideToUtf8(name));
}

wxSize ClientSizeInDialogUnits(wxDialog& dialog)
{
    // The inverse of the conversion used when the controls were placed, so resize handlers can
    // compute in layout units.
    return dialog.ConvertPixelsToDialog(dialog.GetClientSize());
}

void PlaceControl(wxDialog& dialog, int layoutId, int x, int y, int width, int height)
{
    // A layout id that has no control in this dialog changes nothing.
    wxWindow* control = dialog.FindWindow(WindowIdOf(layoutId));
    if (control == nullptr)
        return;
    control->SetSize(wxRect(dialog.ConvertDialogToPixels(wxPoint(x, y)), dialog.ConvertDialogToPixels(wxSize(width, height))));
}
