// The Song History dialog: the stream titles kept in the database, newest first, with copy to the
// clipboard and clearing.
#include "shell/SmallDialogs.h"

#include "core/Database.h"
#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "playback/ui/BatchListBox.h"
#include "playback/ui/DialogBuilder.h"
#include "platform/system/TextHelpers.h"
#include "shell/MainWindow.h"
#include "shell/MessageBox.h"

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include <ctime>
#include <vector>

namespace {

// The rows last loaded into the list, in list order; kept for the run.
std::vector<SongHistoryEntry> SongHistoryEntries;

// The timestamp is taken as a time_t in seconds. If localtime_r or strftime fails, the text is
// empty. Nineteen characters plus the terminator fit in the 32-byte buffer.
std::wstring LocalTimeText(std::int64_t timestamp)
{
    const std::time_t when = static_cast<std::time_t>(timestamp);
    std::tm local{};
    char text[32] = {};
    if (localtime_r(&when, &local) == nullptr || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0)
        return {};
    return Utf8ToWide(text);
}

void FillSongHistoryList(BatchListBox& list)
{
    // Reloaded from the database on each fill, so row i of the list always matches
    // SongHistoryEntries[i].
    SongHistoryEntries = DbLoadSongHistory();
    // Each row is the title, a tab, then the local time, for example "Song\t2024-01-02 03:04:05".
    // An entry whose time cannot be formatted ends with the tab.
    list.ReplaceRows(RowsOf(SongHistoryEntries,
        [](const SongHistoryEntry& entry) { return entry.title + L"\t" + LocalTimeText(entry.timestamp); }));
    // Selects the first row, the newest entry.
    if (!SongHistoryEntries.empty())
        list.SetSelection(0);
}

void CopySelectedTitle(wxListBox& list)
{
    const int line = list.GetSelection();
    // No selection gives wxNOT_FOUND; the size check also guards against a row count that differs
    // from the stored entries.
    if (line != wxNOT_FOUND && static_cast<size_t>(line) < SongHistoryEntries.size())
        CopyTextToClipboard(SongHistoryEntries[static_cast<size_t>(line)].title);
}

void ClearHistory(wxDialog& dialog, BatchListBox& list)
{
    // Only an explicit Yes clears the history.
    if (ShowMessageBox(&dialog, Translate("Clear all song history?"), Translate("Song History"), wxYES_NO | wxICON_QUESTION) != wxID_YES)
        return;
    DbClearSongHistory();
    // After the clear the refill shows the database's remaining rows, normally none, and empties
    // the stored entries with it.
    FillSongHistoryList(list);
    list.SetFocus();
}

// Escape ends the dialog as Cancel, and Ctrl+C copies in either letter case. All other keys are
// skipped on so the list keeps its navigation.
void OnListKey(wxDialog& dialog, wxListBox& list, wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ESCAPE)
        dialog.EndModal(wxID_CANCEL);
    else if (event.ControlDown() && (event.GetKeyCode() == 'C' || event.GetKeyCode() == 'c'))
        CopySelectedTitle(list);
    else
        event.Skip();
}

void LayOut(wxDialog& dialog)
{
    // In dialog units: the list starts 22 units down and leaves 50 for the button row. The buttons
    // are 50 by 14, 22 units up from the bottom. Cancel sits 7 units from the right edge, since x
    // - 57 = x - 7 - 50.
    const wxSize client = ClientSizeInDialogUnits(dialog);
    PlaceControl(dialog, IDC_SONG_LIST, 7, 22, client.x - 14, client.y - 50);
    PlaceControl(dialog, IDC_SONG_COPY, 7, client.y - 22, 50, 14);
    PlaceControl(dialog, IDC_SONG_CLEAR, 62, client.y - 22, 50, 14);
    PlaceControl(dialog, IDC_CANCEL, client.x - 57, client.y - 22, 50, 14);
}

} // namespace

void CopyTextToClipboard(const std::wstring& text)
{
    // An empty text leaves the clipboard as it is and says nothing.
    if (text.empty())
        return;
    wxClipboardLocker locker;
    if (!locker)
        return;
    // SetData takes the data object. "Song copied" is spoken only when the clipboard accepted it.
    if (wxTheClipboard->SetData(new wxTextDataObject(wxString(text))))
        Speak(TranslateUtf8("Song copied"), true);
}

void ShowSongHistory(wxWindow* owner)
{
    wxDialog dialog;
    CreateDialogFromLayout(dialog, owner, SongHistoryLayout());
    // Keeps enough room that the layout's subtractions leave the list and buttons visible.
    dialog.SetMinClientSize(wxSize(300, 200));
    auto* list = FindControl<BatchListBox>(dialog, IDC_SONG_LIST);
    // The handlers capture the stack dialog and list by reference; they run only while ShowModal
    // below is running.
    list->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& event) { OnListKey(dialog, *list, event); });
    dialog.Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { CopySelectedTitle(*list); }, IDC_SONG_COPY);
    dialog.Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { ClearHistory(dialog, *list); }, IDC_SONG_CLEAR);
    dialog.Bind(wxEVT_SIZE, [&](wxSizeEvent& event) {
        // A minimised dialog reports a tiny size, so layout waits for the restore. Skip lets the
        // default size handling run too.
        if (!dialog.IsIconized())
            LayOut(dialog);
        event.Skip();
    });
    // Filled before the dialog is shown, so the first row is selected when it appears.
    FillSongHistoryList(*list);
    list->SetFocus();
    dialog.ShowModal();
}
