#include "playback/ui/PlaylistManagerDialog.h"

#include "core/AppSettings.h"
#include "core/FileFilters.h"
#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "core/WindowPort.h"
#include "playback/PlayTrack.h"
#include "playback/Playlist.h"
#include "playback/PlaylistFiles.h"
#include "playback/PlaylistManager.h"
#include "playback/ui/BatchListBox.h"
#include "playback/ui/DialogBuilder.h"
#include "playback/ui/OpenCommands.h"
#include "platform/system/ListCaret.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/filename.h>

#include <algorithm>
#include <vector>

namespace {

class PlaylistManagerDialog {
public:
    explicit PlaylistManagerDialog(wxWindow* owner);
    ~PlaylistManagerDialog();
    void Run() { dialog_.ShowModal(); }

private:
    bool IsLine(int line) const { return line >= 0 && static_cast<size_t>(line) < Playlist.size(); }
    int Caret() const { return ListCaretLine(list_->GetHandle()); }
    std::vector<int> Selection() const;
    void Fill(int current, const std::vector<int>& alsoSelected = {});
    void MakeCurrent(int line);
    void OnKey(wxKeyEvent& event);
    bool OnAltKey(int key);
    bool PlayCaretLine();
    void RemoveSelected();
    void SelectAll();
    void Move(bool up);
    void Paste();
    void Save();
    void Follow();
    void Close(int answer);

    wxDialog dialog_;
    BatchListBox* list_ = nullptr;
    int followedTrack_ = -1; // the playing item the caret follows from, as of the last change
    bool closing_ = false; // its rows going, keys are no longer taken
};

PlaylistManagerDialog::PlaylistManagerDialog(wxWindow* owner)
{
    CreateDialogFromLayout(dialog_, owner, PlaylistManagerLayout());
    dialog_.SetMinClientSize(wxSize(350, 200));
    list_ = FindControl<BatchListBox>(dialog_, IDC_PLAYLIST_LIST);
    list_->Bind(wxEVT_KEY_DOWN, &PlaylistManagerDialog::OnKey, this);
    list_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { PlayCaretLine(); });
    dialog_.Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Save(); }, IDC_PLAYLIST_SAVE);
    dialog_.Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        const wxSize client = ClientSizeInDialogUnits(dialog_);
        if (!dialog_.IsIconized()) {
            PlaceControl(dialog_, IDC_PLAYLIST_LIST, 7, 7, client.x - 14, client.y - 40);
            PlaceControl(dialog_, IDC_PLAYLIST_SAVE, 7, client.y - 27, 50, 14);
        }
        event.Skip();
    });
    // Posted, so the caret moves once the change of item has finished; a call still queued when
    // the dialog goes is dropped with it.
    SetPlaylistFollowListener([this] { dialog_.CallAfter([this] { Follow(); }); });
    Fill(CurrentTrackIndex);
    list_->SetFocus();
}

PlaylistManagerDialog::~PlaylistManagerDialog()
{
    SetPlaylistFollowListener({});
}

std::vector<int> PlaylistManagerDialog::Selection() const
{
    wxArrayInt lines;
    list_->GetSelections(lines);
    std::vector<int> selection(lines.begin(), lines.end());
    std::sort(selection.begin(), selection.end());
    return selection;
}

// The lines' texts are made as they go in (100,000 of them took over 0.1 s at once); the current
// and selected lines are asked for at once and become so once the list holds them all.
void PlaylistManagerDialog::Fill(int current, const std::vector<int>& alsoSelected)
{
    followedTrack_ = CurrentTrackIndex;
    const auto line = [](std::size_t index) { return wxString(PlaylistLine(index)); };
    list_->ReplaceRows(Playlist.size(), line);
    if (IsLine(current))
        MakeCurrent(current);
    for (const int selected : alsoSelected)
        list_->SetSelection(selected);
}

void PlaylistManagerDialog::MakeCurrent(int line)
{
    list_->SelectOnly(line);
}

void PlaylistManagerDialog::OnKey(wxKeyEvent& event)
{
    if (closing_)
        return;
    const int key = event.GetKeyCode();
    const bool ctrl = event.ControlDown();
    bool handled = true;
    if (event.AltDown())
        handled = OnAltKey(key);
    else if (key == WXK_ESCAPE)
        Close(wxID_CANCEL);
    else if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER)
        handled = PlayCaretLine();
    else if ((key == WXK_DELETE || key == WXK_NUMPAD_DELETE) && !Selection().empty())
        RemoveSelected();
    else if (ctrl && key == 'A')
        SelectAll();
    else if (ctrl && key == 'V')
        Paste();
    else
        handled = false;
    if (!handled)
        event.Skip();
}

void PlaylistManagerDialog::SelectAll()
{
    list_->SelectEveryRow();
}

bool PlaylistManagerDialog::OnAltKey(int key)
{
    const std::vector<int> selection = Selection();
    if (selection.empty() || (key != WXK_UP && key != WXK_DOWN))
        return false;
    const bool up = key == WXK_UP;
    if (up ? selection.front() == 0 : static_cast<size_t>(selection.back()) + 1 >= Playlist.size())
        return false;
    Move(up);
    return true;
}

bool PlaylistManagerDialog::PlayCaretLine()
{
    const int line = Caret();
    if (!IsLine(line))
        return false;
    PlayTrackAt(line, true, ItemRequest::ByKey);
    Close(wxID_OK);
    return true;
}

void PlaylistManagerDialog::RemoveSelected()
{
    const std::vector<int> selection = Selection();
    Fill(RemovePlaylistItems(selection));
    Speak(std::to_string(selection.size()) + " " + TranslateUtf8("removed"), true);
}

void PlaylistManagerDialog::Move(bool up)
{
    const std::vector<int> selection = Selection();
    const std::vector<int> moved = up ? MovePlaylistItemsUp(selection) : MovePlaylistItemsDown(selection);
    if (moved.empty())
        return;
    Fill(moved.front(), moved);
}

void PlaylistManagerDialog::Paste()
{
    const std::vector<std::wstring> items = GetClipboardMediaPaths();
    if (items.empty())
        return;
    const int caret = Caret();
    const int at = InsertPlaylistItems(IsLine(caret) ? caret + 1 : static_cast<int>(Playlist.size()), items);
    Fill(at);
    Speak(std::to_string(items.size()) + " " + TranslateUtf8("files pasted"), true);
}

// The chooser asked about the name as typed; the extension added to it may name a file that
// exists, which is then replaced only when the user says so.
bool MayReplace(const std::wstring& chosen)
{
    const std::wstring path = PlaylistSavePath(chosen);
    if (path == chosen || !wxFileExists(path))
        return true;
    std::wstring text = Translate("A file named \"%s\" already exists. Do you want to replace it?");
    if (const size_t at = text.find(L"%s"); at != std::wstring::npos)
        text.replace(at, 2, wxFileName(path).GetFullName().ToStdWstring());
    return ShowWindowMessageBox(text, Translate("Save Playlist"), MessageBoxIcon::Warning, MessageBoxButtons::OkCancel) ==
        MessageBoxAnswer::Ok;
}

void PlaylistManagerDialog::Save()
{
    if (Playlist.empty()) {
        ShowWindowMessageBox(Translate("Playlist is empty."), Translate("Save Playlist"), MessageBoxIcon::Information,
            MessageBoxButtons::Ok);
        return;
    }
    wxFileDialog chooser(&dialog_, Translate("Save Playlist"), wxEmptyString, L"playlist.m3u",
        ChooserWildcard(PlaylistSaveFilters), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (chooser.ShowModal() != wxID_OK || !MayReplace(chooser.GetPath().ToStdWstring()))
        return;
    if (SavePlaylistFile(chooser.GetPath().ToStdWstring()))
        Speak(TranslateUtf8("Playlist saved"), true);
    else
        ShowWindowMessageBox(Translate("Failed to save playlist."), Translate("Error"), MessageBoxIcon::Error,
            MessageBoxButtons::Ok);
}

// Only a caret that was on the item playing until now goes with the new one: a listener reading
// another line keeps reading it.
void PlaylistManagerDialog::Follow()
{
    const bool onPlayingItem = Caret() == followedTrack_;
    followedTrack_ = CurrentTrackIndex;
    if (PlaylistFollow && onPlayingItem && IsLine(CurrentTrackIndex))
        SetListCaretLine(list_->GetHandle(), CurrentTrackIndex);
}

// The dialog goes once its rows are freed: on 100,000 entries that takes over 0.1 s, done by
// slices with the window answering in between, where the dialog's end would do it at once.
void PlaylistManagerDialog::Close(int answer)
{
    closing_ = true;
    list_->EmptyRows([this, answer] { dialog_.EndModal(answer); });
}

} // namespace

void ShowPlaylistManager(wxWindow* owner)
{
    PlaylistManagerDialog(owner).Run();
}
