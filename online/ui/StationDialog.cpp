/*
 * Serves as both the add and the edit dialog for a station's name and stream address. When adding,
 * OK checks that both fields are filled and stores the station, staying open with a message when a
 * check or the store fails. When editing, OK closes at once, and the caller reads the fields back
 * from Name() and Url().
 */
#include "online/ui/StationDialog.h"

#include "core/Database.h"
#include "core/Translation.h"
#include "core/WindowPort.h"
#include "online/ui/DialogLabels.h"
#include "resources/RadioDialogLayout.h"

#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

class StationDialog : public wxDialog {
public:
    // Edit mode allows longer texts in both fields than add mode does.
    StationDialog(wxWindow* owner, const wxString& title, bool adding) : wxDialog(owner, wxID_ANY, title), adding_(adding)
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        name_ = AddLabelledField(this, sizer, Translate(radiolayout::StationNameLabel), IDC_STATION_NAME, adding ? 255 : 511);
        url_ = AddLabelledField(this, sizer, Translate(radiolayout::StationUrlLabel), IDC_STATION_URL, adding ? 511 : 4095);
        sizer->Add(new wxStaticText(this, wxID_ANY, Translate(radiolayout::StationHint)), 0, wxALL, 6);
        AddOkCancelAndFit(this, sizer);
        Bind(wxEVT_BUTTON, &StationDialog::OnOk, this, wxID_OK);
    }

    wxTextCtrl* Name() const { return name_; }
    wxTextCtrl* Url() const { return url_; }

private:
    void Warn(const char* text, wxTextCtrl* focus)
    {
        ShowWindowMessageBox(Translate(text), Translate("Add Station"), MessageBoxIcon::Warning, MessageBoxButtons::Ok);
        focus->SetFocus();
    }

    void OnOk(wxCommandEvent&)
    {
        // Edit mode neither checks nor stores anything.
        if (!adding_) {
            EndModal(wxID_OK);
            return;
        }
        const std::wstring name = name_->GetValue().ToStdWstring();
        const std::wstring url = url_->GetValue().ToStdWstring();
        // Checks run in field order, so an empty name is reported before an empty address; a
        // negative id from DbAddRadioFavorite means the store failed.
        if (name.empty())
            Warn("Please enter a station name.", name_);
        else if (url.empty())
            Warn("Please enter a stream URL.", url_);
        else if (DbAddRadioFavorite(name, url) >= 0)
            EndModal(wxID_OK);
        else if (!DbLibraryUnreachable()) // else the user heard why; the dialog stays for another try
            ShowWindowMessageBox(Translate("Failed to add station."), Translate("Add Station"), MessageBoxIcon::Error,
                MessageBoxButtons::Ok);
    }

    const bool adding_;
    wxTextCtrl* name_ = nullptr;
    wxTextCtrl* url_ = nullptr;
};

} // namespace

// The address field is filled only when an initial address is given, and the focus starts on the
// name.
bool ShowAddStationDialog(wxWindow* owner, const std::wstring& initialUrl)
{
    StationDialog dialog(owner, Translate(radiolayout::StationTitle), true);
    if (!initialUrl.empty())
        dialog.Url()->SetValue(initialUrl);
    dialog.Name()->SetFocus();
    return dialog.ShowModal() == wxID_OK;
}

// On Cancel, name and url are left unchanged; on OK, both are overwritten with the field texts.
bool ShowEditStationDialog(wxWindow* owner, std::wstring& name, std::wstring& url)
{
    StationDialog dialog(owner, Translate("Edit Station"), false);
    dialog.Name()->SetValue(name);
    dialog.Url()->SetValue(url);
    dialog.Name()->SelectAll();
    dialog.Name()->SetFocus();
    if (dialog.ShowModal() != wxID_OK)
        return false;
    name = dialog.Name()->GetValue().ToStdWstring();
    url = dialog.Url()->GetValue().ToStdWstring();
    return true;
}
