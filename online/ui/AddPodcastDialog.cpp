/*
 * Shows a modal form for a feed address, a user name and a password, prefilled from the caller's
 * AddPodcastRequest. The form writes back to that request only when OK passes the check. OnOk
 * takes the place of the default OK handling: it trims spaces and tabs from the address and
 * refuses an empty result with a warning box, keeping the dialog open with the address focused.
 */
#include "online/ui/AddPodcastDialog.h"

#include "core/Translation.h"
#include "core/WindowPort.h"
#include "online/ui/DialogLabels.h"
#include "resources/PodcastsDialogLayout.h"

#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

std::wstring TrimSpacesAndTabs(const std::wstring& text)
{
    // E.g. " \tfeed " gives first 2 and last 5, so substr(2, 4) is "feed"; text of only spaces and
    // tabs returns empty.
    const std::size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring::npos)
        return {};
    return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

class AddPodcastDialog : public wxDialog {
public:
    AddPodcastDialog(wxWindow* owner, AddPodcastRequest& request)
        : wxDialog(owner, wxID_ANY, Translate(podcastlayout::AddTitle)), request_(request)
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        url_ = AddField(sizer, podcastlayout::AddUrlLabel, IDC_ADD_PODCAST_URL, 511, 0, request.feedUrl);
        sizer->Add(new wxStaticText(this, wxID_ANY, Translate(podcastlayout::AddUrlHint)), 0, wxLEFT | wxRIGHT, 6);
        user_ = AddField(sizer, podcastlayout::AddUserLabel, IDC_ADD_PODCAST_USER, 127, 0, request.userName);
        password_ = AddField(sizer, podcastlayout::AddPasswordLabel, IDC_ADD_PODCAST_PASSWORD, 127, wxTE_PASSWORD, request.password);
        sizer->Add(new wxStaticText(this, wxID_ANY, Translate(podcastlayout::AddCredentialsHint)), 0, wxALL, 6);
        AddOkCancelAndFit(this, sizer);
        Bind(wxEVT_BUTTON, &AddPodcastDialog::OnOk, this, wxID_OK);
        url_->SetFocus();
    }

private:
    wxTextCtrl* AddField(wxSizer* sizer, const char* label, int id, unsigned long limit, long style, const std::wstring& text)
    {
        wxTextCtrl* field = AddLabelledField(this, sizer, Translate(label), id, limit, style);
        // ChangeValue fills the field without sending a text-changed event.
        field->ChangeValue(text);
        return field;
    }

    void OnOk(wxCommandEvent&)
    {
        const std::wstring url = TrimSpacesAndTabs(url_->GetValue().ToStdWstring());
        if (url.empty()) {
            ShowWindowMessageBox(Translate("Please enter a feed URL."), Translate(podcastlayout::AddTitle), MessageBoxIcon::Warning,
                MessageBoxButtons::Ok);
            url_->SetFocus();
            return;
        }
        // Only the address is trimmed; the user name and password are kept exactly as typed.
        request_ = {url, user_->GetValue().ToStdWstring(), password_->GetValue().ToStdWstring()};
        EndModal(wxID_OK);
    }

    AddPodcastRequest& request_;
    wxTextCtrl* url_ = nullptr;
    wxTextCtrl* user_ = nullptr;
    wxTextCtrl* password_ = nullptr;
};

} // namespace

bool ShowAddPodcastDialog(wxWindow* owner, AddPodcastRequest& request)
{
    AddPodcastDialog dialog(owner, request);
    return dialog.ShowModal() == wxID_OK;
}
