/*
 * Runs the modal Options dialog: a notebook of pages built and filled from the current settings,
 * with OK and Cancel below. Most pages are filled and applied through the OptionsPages functions,
 * and OK applies them before ending the dialog. The hotkey page differs: Add, Edit and Remove call
 * the binding functions directly rather than waiting for OK. They keep the list box in step with
 * HotkeyBindings row for row, so a row index is a binding index. The impulse-response choice and
 * the order reset also take effect at once.
 */
#include "shell/OptionsDialog.h"

#include "core/AppSettings.h"
#include "core/Database.h"
#include "core/EffectGroups.h"
#include "core/FileFilters.h"
#include "core/HotkeySettings.h"
#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "effects/ConvolutionReverb.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/system/AccessibleNames.h"
#include "platform/system/ButtonText.h"
#include "platform/system/TextHelpers.h"
#include "playback/ui/DialogBuilder.h"
#include "playback/ui/NotebookPageKeys.h"
#include "resources/OptionsDialogLayout.h"
#include "shell/GlobalHotkeys.h"
#include "shell/HotkeyDialog.h"
#include "shell/MessageBox.h"
#include "shell/OptionsPages.h"
#include "shell/OptionsValues.h"
#include "shell/TranslateWindow.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <iterator>

namespace {

// One list row is the hotkey's text, a dash and the translated name of its action. It is used both
// when filling the list and after each change, so all rows keep one form.
std::wstring HotkeyRow(const HotkeyBinding& binding)
{
    return HotkeyText(binding.modifiers, binding.virtualKey) + L" - " +
        Translate(HotkeyActions[binding.actionRow].name);
}

class OptionsDialog : public wxDialog {
public:
    explicit OptionsDialog(wxWindow* owner)
        : wxDialog(owner, wxID_ANY, wxString(Translate("Options")), wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
    {
        auto* notebook = new wxNotebook(this, wxID_ANY);
        // The pages must exist before SetSizerAndFit, which sizes the dialog from the notebook.
        BuildOptionsPages(*notebook);
        ChangePagesByKeys(*notebook);
        // The tab list is what the screen reader meets first; it reads the dialog's caption. Only
        // its own object: the controls of its pages carry their own labels.
        SetAccessibleName(notebook->GetHandle(), TranslateUtf8("Options"));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(notebook, 1, wxEXPAND | wxALL, 6);
        sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
        SetSizerAndFit(sizer);
        // This needs the OK and Cancel buttons made by CreateStdDialogButtonSizer, so it runs
        // after the sizer. The filling calls after it need the pages' controls.
        TranslateButtons();
        FillHotkeyPage();
        FillOptionsPages(*this);
        BindButtons();
        notebook->SetFocus();
    }

private:
    void TranslateButtons()
    {
        // The toolkit's stock OK and Cancel would bring letters of their own, which the pages'
        // controls use; Enter and Escape press these buttons.
        for (const OptionButton& button : OptionsButtons) {
            wxWindow* window = FindWindow(WindowIdOf(button.id));
            window->SetLabel(wxString(Translate(button.text)));
            SetOwnButtonText(window->GetHandle(), TranslateUtf8(button.text));
        }
    }

    void BindButtons()
    {
        // Only OK is bound. Cancel keeps the dialog's default handling, which ends it with
        // wxID_CANCEL and applies none of the pages.
        Bind(wxEVT_BUTTON, &OptionsDialog::OnOk, this, wxID_OK);
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddHotkey(); }, IDC_OPT_HOTKEY_ADD);
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EditHotkey(); }, IDC_OPT_HOTKEY_EDIT);
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RemoveHotkey(); }, IDC_OPT_HOTKEY_REMOVE);
        // SetHotkeysEnabled is called as soon as the box changes, not at OK.
        Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) { SetHotkeysEnabled(event.IsChecked()); }, IDC_OPT_HOTKEYS_ON);
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseFolder(IDC_OPT_REC_PATH, "Select recording output folder"); },
            IDC_OPT_REC_BROWSE);
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseFolder(IDC_OPT_DOWNLOADS, "Select downloads folder"); },
            IDC_OPT_DOWNLOADS_BROWSE);
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseSoundFont(); }, IDC_OPT_SOUNDFONT_BROWSE);
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseImpulseResponse(); }, IDC_OPT_IR_CHOOSE);
        Bind(wxEVT_BUTTON, [](wxCommandEvent&) { ResetStationOrder(); }, IDC_OPT_RESET_ORDER);
        Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { EnableBitrateByFormat(*this); }, IDC_OPT_REC_FORMAT);
        HotkeyList()->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
            // The selection waits for CallAfter so that the toolkit first finishes its own focus
            // handling. Skip lets the list take the focus as usual.
            CallAfter([this] { SelectFirstHotkeyRow(); });
            event.Skip();
        });
    }

    // The arrow keys move nothing in a list of one row that the toolkit focused without
    // selecting it: the first row is selected as the list takes the focus, so it is read.
    void SelectFirstHotkeyRow()
    {
        wxListBox* list = HotkeyList();
        // Acts only if the list still holds the focus by then, has no selection and has rows; an
        // existing selection is left alone.
        if (list->HasFocus() && list->GetSelection() == wxNOT_FOUND && !list->IsEmpty())
            list->SetSelection(0);
    }

    void OnOk(wxCommandEvent&)
    {
        // The settings are applied before EndModal, so they are in place by the time ShowModal
        // returns.
        ApplyOptionsPages(*this);
        EndModal(wxID_OK);
    }

    wxListBox* HotkeyList() { return dynamic_cast<wxListBox*>(FindWindow(IDC_OPT_HOTKEY_LIST)); }

    void FillHotkeyPage()
    {
        dynamic_cast<wxCheckBox*>(FindWindow(IDC_OPT_HOTKEYS_ON))->SetValue(HotkeysEnabled);
        for (const HotkeyBinding& binding : HotkeyBindings)
            HotkeyList()->Append(wxString(HotkeyRow(binding)));
    }

    // The selected row when it stands for a binding.
    int SelectedBinding()
    {
        const int row = HotkeyList()->GetSelection();
        // Any row outside the bindings, wxNOT_FOUND (-1) included, gives -1.
        return row >= 0 && row < static_cast<int>(HotkeyBindings.size()) ? row : -1;
    }

    void AddHotkey()
    {
        HotkeyDialogParams params;
        if (!ShowHotkeyDialog(this, params))
            return;
        AddHotkeyBinding(params.modifiers, params.virtualKey, params.actionRow);
        // The row is built from HotkeyBindings.back(), taken as the binding just added, so the
        // list's last row matches the last binding.
        HotkeyList()->Append(wxString(HotkeyRow(HotkeyBindings.back())));
    }

    void EditHotkey()
    {
        const int row = SelectedBinding();
        if (row < 0)
            return;
        const HotkeyBinding& binding = HotkeyBindings[row];
        HotkeyDialogParams params{binding.modifiers, binding.virtualKey, binding.actionRow, true};
        if (!ShowHotkeyDialog(this, params))
            return;
        EditHotkeyBinding(row, params.modifiers, params.virtualKey, params.actionRow);
        HotkeyList()->SetString(row, wxString(HotkeyRow(HotkeyBindings[row])));
        // The edited row is selected again so that the selection stays on it.
        HotkeyList()->SetSelection(row);
    }

    void RemoveHotkey()
    {
        const int row = SelectedBinding();
        if (row < 0)
            return;
        // The row's text is kept before the delete for the spoken confirmation.
        const wxString removed = HotkeyList()->GetString(static_cast<unsigned>(row));
        RemoveHotkeyBinding(row);
        HotkeyList()->Delete(row);
        SpeakWide(wxString::Format(wxString(Translate("Removed %s")), removed).ToStdWstring(), true);
        const int count = static_cast<int>(HotkeyList()->GetCount());
        // The selection stays at the same index, or moves to the new last row. Removing index 4 of
        // 5 rows leaves a count of 4; since 4 < 4 fails, index 3 is selected.
        if (count > 0)
            HotkeyList()->SetSelection(row < count ? row : count - 1);
    }

    void ChooseFolder(int fieldId, const char* title)
    {
        auto* field = dynamic_cast<wxTextCtrl*>(FindWindow(fieldId));
        // GTK's chooser opens on "Recent", where a typed path and Enter do nothing, unless it
        // starts in a folder that exists.
        const wxString start = wxDirExists(field->GetValue()) ? field->GetValue() : wxGetHomeDir();
        wxDirDialog chooser(this, wxString(Translate(title)), start, wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
        // Only an accepted choice replaces the field. ChangeValue sets it without raising a
        // text-change event.
        if (chooser.ShowModal() == wxID_OK)
            field->ChangeValue(chooser.GetPath());
    }

    void ChooseSoundFont()
    {
        auto* field = dynamic_cast<wxTextCtrl*>(FindWindow(IDC_OPT_SOUNDFONT));
        wxFileDialog chooser(this, wxString(Translate("Select SoundFont file")), wxEmptyString, wxEmptyString,
            ChooserWildcard(SoundFontFilters), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (chooser.ShowModal() == wxID_OK)
            field->ChangeValue(chooser.GetPath().Left(MaxOptionsPathLength));
    }

    void ChooseImpulseResponse()
    {
        wxFileDialog chooser(this, wxString(Translate("Select Impulse Response file")), wxEmptyString, wxEmptyString,
            ChooserWildcard(ImpulseResponseFilters), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (chooser.ShowModal() != wxID_OK)
            return;
        // Unlike the page fields, this path is stored at once, before OK, and the reverb loads it
        // now. A failed load keeps the path and shows the loader's own message as a warning.
        ConvolutionIRPath = chooser.GetPath().ToStdWstring();
        ShowImpulseResponseName(*this);
        ConvolutionReverb* reverb = ConvolutionReverb::Instance();
        if (!reverb->LoadImpulseResponse(ConvolutionIRPath))
            ShowMessageBox(this, reverb->LastLoadError(), L"Larkspindle", wxOK | wxICON_WARNING);
    }

    static void ResetStationOrder()
    {
        // Both orders are reset in the database at once, whether the dialog later ends with OK or
        // with Cancel.
        DbResetRadioOrder();
        DbResetPodcastOrder();
        SpeakWide(Translate("Order reset to alphabetical"), true);
    }
};

} // namespace

void ShowOptions(wxWindow* owner)
{
    // The dialog lives in this stack frame and is destroyed once ShowModal returns.
    OptionsDialog dialog(owner);
    dialog.ShowModal();
}
