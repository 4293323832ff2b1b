/*
 * Shows the bookmarks in a modal dialog built from its layout, with a choice between the current
 * file's bookmarks and all of them. The file-wide Bookmarks object is loaded at each opening and
 * filtered by that choice. Fill copies its shown entries into the list in order, so a list line's
 * index is also the index into Bookmarks.Shown(). Keys on the list lead to JumpToCurrentLine,
 * which ends the dialog before jumping, or RemoveCurrentLine, which removes from Bookmarks first
 * and then deletes the same line, keeping both in step.
 */
#include "playback/ui/BookmarksDialog.h"

#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "playback/Bookmarks.h"
#include "playback/ui/BatchListBox.h"
#include "playback/ui/DialogBuilder.h"

#include <wx/choice.h>

#include <algorithm>

namespace {

// The list's line N is the shown bookmark N; kept for the run and refilled at each opening.
BookmarkList Bookmarks;

// Indices of the filter choice's items: the constructor appends "Current file" then "All
// bookmarks", so these values must follow that order.
constexpr int FilterCurrentFile = 0;
constexpr int FilterAll = 1;

class BookmarksDialog {
public:
    explicit BookmarksDialog(wxWindow* owner);
    void Run() { dialog_.ShowModal(); }

private:
    void Fill();
    void OnKey(wxKeyEvent& event);
    void JumpToCurrentLine();
    void RemoveCurrentLine();

    wxDialog dialog_;
    wxChoice* filter_ = nullptr;
    BatchListBox* list_ = nullptr;
};

BookmarksDialog::BookmarksDialog(wxWindow* owner)
{
    CreateDialogFromLayout(dialog_, owner, BookmarksLayout());
    dialog_.SetMinClientSize(wxSize(300, 200));
    filter_ = FindControl<wxChoice>(dialog_, IDC_BOOKMARK_FILTER);
    list_ = FindControl<BatchListBox>(dialog_, IDC_BOOKMARK_LIST);
    Bookmarks.Load();
    filter_->Append(wxString(Translate("Current file")));
    filter_->Append(wxString(Translate("All bookmarks")));
    // With no current path the dialog opens on all bookmarks.
    filter_->SetSelection(Bookmarks.CurrentPath().empty() ? FilterAll : FilterCurrentFile);
    filter_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        Fill();
        list_->SetFocus();
    });
    list_->Bind(wxEVT_KEY_DOWN, &BookmarksDialog::OnKey, this);
    list_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { JumpToCurrentLine(); });
    // Lays the dialog out again on each resize, in dialog units. For example, a client of 300 by
    // 200 gives the list 286 by 148 at (7,26) and Cancel at (243,180). Skip lets the default size
    // handling go on.
    dialog_.Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        const wxSize client = ClientSizeInDialogUnits(dialog_);
        if (!dialog_.IsIconized()) {
            PlaceControl(dialog_, IDC_BOOKMARK_LIST, 7, 26, client.x - 14, client.y - 52);
            PlaceControl(dialog_, IDC_CANCEL, client.x - 57, client.y - 20, 50, 14);
        }
        event.Skip();
    });
    Fill();
    list_->SetFocus();
}

void BookmarksDialog::Fill()
{
    Bookmarks.Filter(filter_->GetSelection() == FilterAll);
    // The selection is asked for after ReplaceRows, so a listener's move during a long fill wins
    // over it. The first slice goes in at once, so IsEmpty is already false for any non-empty
    // list.
    list_->ReplaceRows(RowsOf(Bookmarks.Shown(), [](const Bookmark& bookmark) { return bookmark.displayText; }));
    if (!list_->IsEmpty())
        list_->SetSelection(0);
}

void BookmarksDialog::OnKey(wxKeyEvent& event)
{
    switch (event.GetKeyCode()) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER: JumpToCurrentLine(); break;
    case WXK_DELETE:
    case WXK_NUMPAD_DELETE: RemoveCurrentLine(); break;
    case WXK_ESCAPE: dialog_.EndModal(wxID_CANCEL); break;
    // Other keys reach the list, so arrows and typing still move in it.
    default: event.Skip(); break;
    }
}

void BookmarksDialog::JumpToCurrentLine()
{
    const int line = list_->GetSelection();
    // Also rejects a line past the shown bookmarks.
    if (line == wxNOT_FOUND || static_cast<size_t>(line) >= Bookmarks.Shown().size())
        return;
    // A copy taken while the line still names it; the dialog ends before the jump runs.
    const Bookmark bookmark = Bookmarks.Shown()[static_cast<size_t>(line)];
    dialog_.EndModal(wxID_OK);
    JumpToBookmark(bookmark);
}

void BookmarksDialog::RemoveCurrentLine()
{
    const int line = list_->GetSelection();
    // When Remove refuses, the list is left as it is.
    if (line == wxNOT_FOUND || !Bookmarks.Remove(static_cast<size_t>(line)))
        return;
    list_->Delete(static_cast<unsigned int>(line));
    if (list_->GetCount() > 0)
        list_->SetSelection(std::min(line, static_cast<int>(list_->GetCount()) - 1));
    Speak(TranslateUtf8("Bookmark removed"), true);
}

} // namespace

// Builds the dialog on the stack and returns once its modal run ends.
void ShowBookmarks(wxWindow* owner)
{
    BookmarksDialog(owner).Run();
}
