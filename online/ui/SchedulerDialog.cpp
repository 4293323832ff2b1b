/*
 * Lists the scheduled events from the database in a single-selection list; events_ holds the rows
 * in the same order as the list, so a list line indexes it directly. Every change, whether a
 * toggle, a removal, an add or an edit, reloads everything through Fill and keeps the cursor near
 * its old position. Enter and a double-click toggle the selected event, Delete removes it, and the
 * Add and Edit buttons open the edit dialog. Each outcome is spoken.
 */
#include "online/ui/SchedulerDialog.h"

#include "core/Database.h"
#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "online/ui/DialogLabels.h"
#include "online/ui/ScheduleEditDialog.h"
#include "playback/ui/BatchListBox.h"
#include "resources/SchedulerDialogLayout.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <vector>

namespace {

namespace ListLayout = SchedulerLayout;

class SchedulerDialog : public wxDialog {
public:
    explicit SchedulerDialog(wxWindow* owner);

private:
    void Fill(int line);
    const ScheduledEvent* Selected() const;
    void Toggle();
    void Remove();
    void OnAdd(wxCommandEvent& event);
    void OnEdit(wxCommandEvent& event);
    void OnListKey(wxKeyEvent& event);

    BatchListBox* list_ = nullptr;
    std::vector<ScheduledEvent> events_; // the list's lines, in order
};

SchedulerDialog::SchedulerDialog(wxWindow* owner)
    : wxDialog(owner, wxID_ANY, Translate(ListLayout::Title), wxDefaultPosition, wxSize(ListLayout::Width, ListLayout::Height),
          wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    auto* label = new wxStaticText(this, wxID_ANY, Translate(ListLayout::ListLabel));
    list_ = new BatchListBox(this, ListLayout::List, wxLB_SINGLE);
    TieLabel(label, list_);
    auto* add = new wxButton(this, ListLayout::Add, Translate(ListLayout::AddText));
    auto* edit = new wxButton(this, ListLayout::Edit, Translate(ListLayout::EditText));
    auto* close = new wxButton(this, wxID_CANCEL, Translate(ListLayout::CloseText));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(add, 0, wxRIGHT, 7);
    buttons->Add(edit);
    buttons->AddStretchSpacer();
    buttons->Add(close);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(label, 0, wxALL, 7);
    column->Add(list_, 1, wxEXPAND | wxLEFT | wxRIGHT, 7);
    column->Add(buttons, 0, wxEXPAND | wxALL, 7);
    SetSizer(column);
    SetMinSize(wxSize(ListLayout::MinWidth, ListLayout::MinHeight));
    SetEscapeId(wxID_CANCEL);

    add->Bind(wxEVT_BUTTON, &SchedulerDialog::OnAdd, this);
    edit->Bind(wxEVT_BUTTON, &SchedulerDialog::OnEdit, this);
    list_->Bind(wxEVT_CHAR_HOOK, &SchedulerDialog::OnListKey, this);
    list_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { Toggle(); });

    Fill(0);
    list_->SetFocus();
}

// Selects the line at the same position, or the last one when the list became shorter, unless the
// listener moves in the list before it holds them all.
void SchedulerDialog::Fill(int line)
{
    events_ = DbLoadScheduledEvents();
    list_->ReplaceRows(RowsOf(events_, [](const ScheduledEvent& event) { return event.listText; }));
    const int count = static_cast<int>(events_.size());
    if (count > 0)
        list_->SetSelection(std::min(line, count - 1));
}

// The pointer points into events_ and becomes invalid at the next Fill.
const ScheduledEvent* SchedulerDialog::Selected() const
{
    const int line = list_->GetSelection();
    return line >= 0 && line < static_cast<int>(events_.size()) ? &events_[static_cast<size_t>(line)] : nullptr;
}

void SchedulerDialog::Toggle()
{
    const ScheduledEvent* event = Selected();
    // If the database refuses the change, nothing is spoken and the list is not reloaded.
    if (event == nullptr || !DbSetScheduledEventEnabled(event->id, !event->enabled))
        return;
    // This reads the state from before the toggle, so an event that was enabled is announced as
    // "Disabled".
    SpeakWide(Translate(event->enabled ? "Disabled" : "Enabled"), true);
    const int line = list_->GetSelection();
    Fill(line);
}

void SchedulerDialog::Remove()
{
    const ScheduledEvent* event = Selected();
    if (event == nullptr || !DbDeleteScheduledEvent(event->id))
        return;
    SpeakWide(Translate("Schedule removed"), true);
    const int line = list_->GetSelection();
    Fill(line);
}

void SchedulerDialog::OnAdd(wxCommandEvent&)
{
    // Clamped to 0 because GetSelection returns -1 when nothing is selected.
    const int line = std::max(0, list_->GetSelection());
    if (!RunScheduleEditDialog(this, nullptr))
        return;
    Fill(line);
    list_->SetFocus();
    SpeakWide(Translate("Schedule added"), true);
}

void SchedulerDialog::OnEdit(wxCommandEvent&)
{
    const ScheduledEvent* event = Selected();
    if (event == nullptr) {
        SpeakWide(Translate("No schedule selected"), true);
        return;
    }
    // The dialog gets its own copy, so it does not depend on events_, which Fill replaces
    // afterwards.
    const ScheduledEvent edited = *event;
    const int line = list_->GetSelection();
    if (!RunScheduleEditDialog(this, &edited))
        return;
    Fill(line);
    list_->SetFocus();
    SpeakWide(Translate("Schedule updated"), true);
}

void SchedulerDialog::OnListKey(wxKeyEvent& event)
{
    // The key hook on the list handles these keys before the list does; Escape closes the dialog
    // directly, and every other key is skipped on to normal handling.
    switch (event.GetKeyCode()) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER: Toggle(); break;
    case WXK_DELETE:
    case WXK_NUMPAD_DELETE: Remove(); break;
    case WXK_ESCAPE: EndModal(wxID_CANCEL); break;
    default: event.Skip(); break;
    }
}

} // namespace

void ShowSchedulerDialog(wxWindow* owner)
{
    SchedulerDialog dialog(owner);
    dialog.ShowModal();
}
