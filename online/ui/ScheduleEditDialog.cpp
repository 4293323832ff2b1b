/*
 * Shows a modal form for adding or editing one scheduled event: a two-column grid of label and
 * control pairs, with a file row and a radio-station row that swap places depending on the source
 * choice. The constructor builds every control first, then fills them either from the edited event
 * or with defaults for a new one. OK gathers the controls into a ScheduleForm and hands it to
 * SaveScheduleForm. Only a Saved result closes the dialog; any other result shows a message box
 * and moves the focus to the field that needs attention. The radio choice's line numbers map to
 * favourite ids through favoriteIds_, which BuildFavorites fills.
 */
#include "online/ui/ScheduleEditDialog.h"

#include "core/FileFilters.h"
#include "core/Translation.h"
#include "core/WindowPort.h"
#include "online/ScheduleForm.h"
#include "online/ui/DialogLabels.h"
#include "playback/Playlist.h"
#include "resources/SchedulerDialogLayout.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>
#include <wx/valtext.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <span>
#include <vector>

namespace {

namespace EditLayout = ScheduleEditLayout;

// Seconds in an hour; a new event starts one hour after the current time.
constexpr std::int64_t AnHour = 3600;

class ScheduleEditDialog : public wxDialog {
public:
    ScheduleEditDialog(wxWindow* owner, const ScheduledEvent* edited);

private:
    wxStaticText* AddLabel(const char* text);
    wxChoice* AddChoice(int id, const char* label, std::span<const char* const> entries);
    void BuildControls();
    void BuildFavorites();
    void ShowEvent(const ScheduledEvent& event);
    void ShowTime(std::int64_t seconds);
    void UpdateSourceControls();
    ScheduleForm Collect() const;
    void OnBrowse(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);

    // Points to the caller's event, which must outlive the modal run; null means a new event is
    // being added, and OnOk also uses it to decide between adding and updating by id.
    const ScheduledEvent* edited_;
    wxFlexGridSizer* grid_ = nullptr;
    wxTextCtrl* name_ = nullptr;
    wxChoice* action_ = nullptr;
    wxChoice* source_ = nullptr;
    wxStaticText* fileLabel_ = nullptr;
    wxTextCtrl* file_ = nullptr;
    wxButton* browse_ = nullptr;
    wxStaticText* radioLabel_ = nullptr;
    wxChoice* radio_ = nullptr;
    // Line i of radio_ holds the favourite whose id is favoriteIds_[i]; BuildFavorites appends to
    // both together, so their sizes always match.
    std::vector<int> favoriteIds_; // the radio list's lines
    wxDatePickerCtrl* date_ = nullptr;
    wxTimePickerCtrl* time_ = nullptr;
    wxChoice* repeat_ = nullptr;
    wxTextCtrl* duration_ = nullptr;
    wxChoice* stop_ = nullptr;
    wxCheckBox* enabled_ = nullptr;
};

// BuildControls must run before ShowEvent or ShowTime, because both write into the controls it
// creates. UpdateSourceControls runs last so the visible row matches the source choice that was
// just set.
ScheduleEditDialog::ScheduleEditDialog(wxWindow* owner, const ScheduledEvent* edited)
    : wxDialog(owner, wxID_ANY, Translate(edited ? EditLayout::EditTitle : EditLayout::AddTitle)), edited_(edited)
{
    BuildControls();
    if (edited != nullptr) {
        ShowEvent(*edited);
    } else {
        // A new event gets the current time plus an hour, and its file field is prefilled with the
        // current playlist track when CurrentTrackIndex is a valid index.
        ShowTime(static_cast<std::int64_t>(std::time(nullptr)) + AnHour);
        if (CurrentTrackIndex >= 0 && CurrentTrackIndex < static_cast<int>(Playlist.size()))
            file_->ChangeValue(Playlist[static_cast<size_t>(CurrentTrackIndex)]);
    }
    UpdateSourceControls();
    name_->SetFocus();
}

// Each label fills the grid's first column, so every call must be followed by adding exactly one
// control or sizer, or the later pairs shift into the wrong columns.
wxStaticText* ScheduleEditDialog::AddLabel(const char* text)
{
    auto* label = new wxStaticText(this, wxID_ANY, Translate(text));
    grid_->Add(label, 0, wxALIGN_CENTER_VERTICAL);
    return label;
}

wxChoice* ScheduleEditDialog::AddChoice(int id, const char* label, std::span<const char* const> entries)
{
    wxStaticText* text = AddLabel(label);
    auto* choice = new wxChoice(this, id);
    for (const char* entry : entries)
        choice->Append(Translate(entry));
    choice->SetSelection(0);
    TieLabel(text, choice);
    grid_->Add(choice, 0, wxEXPAND);
    return choice;
}

// In reading order, which GTK makes the tab order.
void ScheduleEditDialog::BuildControls()
{
    // Two columns with 7-pixel gaps; column 1 grows, so the controls stretch when the dialog
    // widens.
    grid_ = new wxFlexGridSizer(2, 7, 7);
    grid_->AddGrowableCol(1);
    wxStaticText* nameLabel = AddLabel(EditLayout::NameLabel);
    name_ = new wxTextCtrl(this, EditLayout::Name);
    name_->SetMaxLength(EditLayout::NameMaxLength);
    TieLabel(nameLabel, name_);
    grid_->Add(name_, 0, wxEXPAND);
    action_ = AddChoice(EditLayout::Action, EditLayout::ActionLabel, EditLayout::ActionEntries);
    source_ = AddChoice(EditLayout::Source, EditLayout::SourceLabel, EditLayout::SourceEntries);

    fileLabel_ = AddLabel(EditLayout::FileLabel);
    auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
    file_ = new wxTextCtrl(this, EditLayout::File);
    file_->SetMaxLength(EditLayout::FileMaxLength);
    TieLabel(fileLabel_, file_);
    browse_ = new wxButton(this, EditLayout::Browse, EditLayout::BrowseText, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    NameControl(browse_, Translate(EditLayout::BrowseTitle));
    fileRow->Add(file_, 1, wxEXPAND | wxRIGHT, 3);
    fileRow->Add(browse_);
    grid_->Add(fileRow, 0, wxEXPAND);
    radioLabel_ = AddLabel(EditLayout::RadioLabel);
    radio_ = new wxChoice(this, EditLayout::Radio);
    TieLabel(radioLabel_, radio_);
    grid_->Add(radio_, 0, wxEXPAND);
    // Runs only after radio_ exists, because it appends to it.
    BuildFavorites();

    wxStaticText* dateLabel = AddLabel(EditLayout::DateLabel);
    date_ = new wxDatePickerCtrl(this, EditLayout::Date, wxDefaultDateTime, wxDefaultPosition, wxDefaultSize,
        wxDP_DROPDOWN | wxDP_SHOWCENTURY);
    TieLabel(dateLabel, date_);
    grid_->Add(date_);
    wxStaticText* timeLabel = AddLabel(EditLayout::TimeLabel);
    time_ = new wxTimePickerCtrl(this, EditLayout::Time);
    TieLabel(timeLabel, time_);
    grid_->Add(time_);
    repeat_ = AddChoice(EditLayout::Repeat, EditLayout::RepeatLabel, EditLayout::RepeatEntries);

    wxStaticText* durationLabel = AddLabel(EditLayout::DurationLabel);
    auto* durationRow = new wxBoxSizer(wxHORIZONTAL);
    // The digit filter lets only numerals be typed, and the field starts at "0".
    duration_ = new wxTextCtrl(this, EditLayout::Duration, "0", wxDefaultPosition, wxDefaultSize, 0,
        wxTextValidator(wxFILTER_DIGITS));
    TieLabel(durationLabel, duration_);
    durationRow->Add(duration_, 0, wxRIGHT, 5);
    auto* unit = new wxStaticText(this, wxID_ANY, Translate(EditLayout::DurationUnit));
    // Makes the unit text the description of the duration field.
    DescribeControl(unit, duration_);
    durationRow->Add(unit, 0, wxALIGN_CENTER_VERTICAL);
    grid_->Add(durationRow, 0, wxEXPAND);
    stop_ = AddChoice(EditLayout::Stop, EditLayout::StopLabel, EditLayout::StopEntries);

    enabled_ = new wxCheckBox(this, EditLayout::Enabled, Translate(EditLayout::EnabledText));
    enabled_->SetValue(true);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid_, 1, wxEXPAND | wxALL, 7);
    column->Add(enabled_, 0, wxLEFT | wxRIGHT, 7);
    column->Add(OkCancelButtons(this), 0, wxEXPAND | wxALL, 7);
    // The grid sits inside a vertical column above the check box and the OK and Cancel buttons;
    // SetSizerAndFit sizes the dialog to that column.
    SetSizerAndFit(column);

    source_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { UpdateSourceControls(); });
    browse_->Bind(wxEVT_BUTTON, &ScheduleEditDialog::OnBrowse, this);
    Bind(wxEVT_BUTTON, &ScheduleEditDialog::OnOk, this, wxID_OK);
    PutLabelKeysFirst(this);
    // The pickers keep Enter for themselves; in them it presses OK, as in every other field.
    for (wxWindow* picker : {static_cast<wxWindow*>(date_), static_cast<wxWindow*>(time_)}) {
        picker->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
            const int key = event.GetKeyCode();
            // Only a plain Enter is taken. Any other key, or Enter with a modifier such as Shift,
            // is skipped and keeps its normal handling in the picker.
            if ((key != WXK_RETURN && key != WXK_NUMPAD_ENTER) || event.GetModifiers() != wxMOD_NONE) {
                event.Skip();
                return;
            }
            // Calls OnOk directly with a synthesised OK event, so the pickers go through the same
            // checks as the OK button.
            wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
            OnOk(press);
        });
    }
}

void ScheduleEditDialog::BuildFavorites()
{
    // With no favourites, radio_ stays empty and unselected, and Collect then leaves favoriteId
    // unset.
    for (const RadioFavorite& favorite : DbLoadRadioFavorites()) {
        radio_->Append(favorite.name);
        favoriteIds_.push_back(favorite.id);
    }
    if (!favoriteIds_.empty())
        radio_->SetSelection(0);
}

void ScheduleEditDialog::ShowEvent(const ScheduledEvent& event)
{
    name_->ChangeValue(event.name);
    action_->SetSelection(std::clamp(static_cast<int>(event.action), 0, static_cast<int>(action_->GetCount()) - 1));
    source_->SetSelection(event.sourceType == ScheduleSourceRadio ? 1 : 0);
    if (event.sourceType == ScheduleSourceRadio) {
        for (size_t i = 0; i < favoriteIds_.size(); ++i) {
            if (favoriteIds_[i] == event.radioStationId)
                radio_->SetSelection(static_cast<int>(i));
        }
    } else {
        file_->ChangeValue(event.sourcePath);
    }
    ShowTime(event.scheduledTime);
    repeat_->SetSelection(std::clamp(static_cast<int>(event.repeatType), 0, static_cast<int>(repeat_->GetCount()) - 1));
    enabled_->SetValue(event.enabled);
    duration_->ChangeValue(std::to_wstring(event.duration));
    stop_->SetSelection(std::clamp(static_cast<int>(event.stopAction), 0, static_cast<int>(stop_->GetCount()) - 1));
}

void ScheduleEditDialog::ShowTime(std::int64_t seconds)
{
    // The seconds are a time_t shown in local time. Seconds are zeroed because the form works in
    // whole minutes and Collect rebuilds the time without them.
    wxDateTime when(static_cast<time_t>(seconds));
    when.SetSecond(0);
    date_->SetValue(when);
    time_->SetValue(when);
}

void ScheduleEditDialog::UpdateSourceControls()
{
    const bool file = source_->GetSelection() != 1;
    for (wxWindow* window : {static_cast<wxWindow*>(fileLabel_), static_cast<wxWindow*>(file_), static_cast<wxWindow*>(browse_)})
        window->Show(file);
    radioLabel_->Show(!file);
    radio_->Show(!file);
    // Re-runs the layout so the hidden row gives up its space in the grid.
    Layout();
}

ScheduleForm ScheduleEditDialog::Collect() const
{
    ScheduleForm form;
    form.name = name_->GetValue().ToStdWstring();
    form.action = static_cast<ScheduleAction>(action_->GetSelection());
    form.source = source_->GetSelection() == 1 ? ScheduleSourceRadio : ScheduleSourceFile;
    form.filePath = file_->GetValue().ToStdWstring();
    const int favorite = radio_->GetSelection();
    // favoriteId is set only for a valid line, so an empty station list leaves it unset.
    if (favorite >= 0 && favorite < static_cast<int>(favoriteIds_.size()))
        form.favoriteId = favoriteIds_[static_cast<size_t>(favorite)];
    const wxDateTime day = date_->GetValue();
    int hour = 0, minute = 0, second = 0;
    time_->GetTime(&hour, &minute, &second);
    // wxDateTime counts months from zero, hence the +1; for example, March is 2 there and becomes
    // 3. The seconds read from the picker are dropped.
    form.scheduledTime = LocalMinuteTime(day.GetYear(), static_cast<int>(day.GetMonth()) + 1, day.GetDay(), hour, minute);
    form.repeat = static_cast<RepeatType>(repeat_->GetSelection());
    form.enabled = enabled_->GetValue();
    // The duration is passed on as text, exactly as typed.
    form.duration = duration_->GetValue().ToStdWstring();
    form.stop = static_cast<StopAction>(stop_->GetSelection());
    return form;
}

void ScheduleEditDialog::OnBrowse(wxCommandEvent&)
{
    // The chooser starts at the current file text and accepts only files that exist.
    wxFileDialog dialog(this, Translate(EditLayout::BrowseTitle), wxEmptyString, file_->GetValue(),
        ChooserWildcard(ScheduledFileFilters), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() == wxID_OK)
        file_->ChangeValue(dialog.GetPath());
}

void ScheduleEditDialog::OnOk(wxCommandEvent&)
{
    // An edited event passes its id so the save updates that event; a new event passes nullopt.
    // This handler does not skip the event, so the dialog's default OK handling never closes it;
    // only EndModal after Saved does.
    const ScheduleFormResult result = SaveScheduleForm(Collect(), edited_ ? std::optional<int>(edited_->id) : std::nullopt);
    if (result == ScheduleFormResult::Saved) {
        EndModal(wxID_OK);
        return;
    }
    const ScheduleFormMessage message = ScheduleFormMessageFor(result, edited_ != nullptr);
    // Failed gets an error icon; every other unsaved result is a warning about input.
    const bool failed = result == ScheduleFormResult::Failed;
    ShowWindowMessageBox(Translate(message.text), Translate(message.caption),
        failed ? MessageBoxIcon::Error : MessageBoxIcon::Warning, MessageBoxButtons::Ok);
    if (result == ScheduleFormResult::NoName)
        name_->SetFocus();
    else if (result == ScheduleFormResult::NoStation)
        radio_->SetFocus();
    else if (result == ScheduleFormResult::NoFile)
        file_->SetFocus();
}

} // namespace

// The dialog lives on the stack for the modal run; the result is true only when OnOk ended it with
// wxID_OK.
bool RunScheduleEditDialog(wxWindow* owner, const ScheduledEvent* edited)
{
    ScheduleEditDialog dialog(owner, edited);
    return dialog.ShowModal() == wxID_OK;
}
