/*
 * Handles the File menu's commands for opening media. OpenFilesCommand shows a multi-file chooser
 * and hands the chosen paths to BuildOpenedListLater; FinishOpenFiles later takes the built list
 * by its serial and replaces the playlist with it. AddFolderCommand lists a chosen folder and
 * replaces the playlist at once, then speaks the count. Each chooser starts in the folder it last
 * ended in during this run, kept in file-scope strings. GetClipboardMediaPaths reads the
 * clipboard's file list and text, and leaves the choice of media to MediaPathsFromClipboard.
 */
#include "playback/ui/OpenCommands.h"

#include "core/AppSettings.h"
#include "core/FileFilters.h"
#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "core/WindowPort.h"
#include "playback/MediaSelection.h"
#include "playback/OpenedListLater.h"
#include "playback/PlayTrack.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

namespace {

// The folder each dialog last ended in, this run. Without a start folder GTK's choosers open in
// their "Recent" view, where a typed path and Enter do nothing.
wxString LastOpenFolder;
// Kept apart from LastOpenFolder, so each dialog starts where it last ended.
wxString LastAddedFolder;

// The last folder used, else the music folder, else home.
wxString StartFolder(const wxString& last)
{
    // A remembered folder that no longer exists falls through to the music folder, then to home.
    if (!last.empty() && wxDirExists(last))
        return last;
    const wxString music = wxStandardPaths::Get().GetUserDir(wxStandardPaths::Dir_Music);
    if (!music.empty() && wxDirExists(music))
        return music;
    return wxGetHomeDir();
}

// Empty when the user cancelled.
std::vector<std::wstring> ChooseFiles()
{
    wxFileDialog dialog(static_cast<wxWindow*>(OwnerWindow()), Translate("Open"), StartFolder(LastOpenFolder), wxEmptyString,
                        ChooserWildcard(OpenDialogFilters), wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return {};
    // Stored only after OK, so a cancelled chooser keeps the previous start folder.
    LastOpenFolder = dialog.GetDirectory();
    wxArrayString paths;
    dialog.GetPaths(paths);
    std::vector<std::wstring> chosen;
    for (const wxString& path : paths)
        chosen.push_back(path.ToStdWstring());
    return chosen;
}

ClipboardContents ReadClipboard()
{
    ClipboardContents contents;
    // The locker opens the clipboard and closes it at scope end. If the clipboard could not be
    // opened, the contents are returned empty.
    wxClipboardLocker locker;
    if (!locker)
        return contents;
    // The file list and the text are both read when present; which of them is used is decided by
    // MediaPathsFromClipboard.
    if (wxTheClipboard->IsSupported(wxDF_FILENAME)) {
        wxFileDataObject files;
        if (wxTheClipboard->GetData(files)) {
            for (const wxString& name : files.GetFilenames())
                contents.files.push_back(name.ToStdWstring());
        }
    }
    if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT)) {
        wxTextDataObject text;
        if (wxTheClipboard->GetData(text))
            contents.text = text.GetText().ToStdWstring();
    }
    return contents;
}

} // namespace

void OpenFilesCommand()
{
    const std::vector<std::wstring> chosen = ChooseFiles();
    if (chosen.empty())
        return;
    // Nothing is played here; playing waits for FinishOpenFiles.
    BuildOpenedListLater(chosen, LoadFolder);
}

void FinishOpenFiles(int serial)
{
    std::optional<OpenedList> opened = TakeOpenedList(serial);
    // When there is no list for this serial, for example because a later Open came meanwhile, the
    // playlist is left as it is.
    if (opened)
        ReplacePlaylistAndPlay(std::move(opened->items), opened->itemToPlay, true);
}

void AddFolderCommand()
{
    wxDirDialog dialog(static_cast<wxWindow*>(OwnerWindow()), Translate("Select folder to add to playlist"),
                       StartFolder(LastAddedFolder), wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    // Returns on a cancelled dialog or an empty path.
    if (dialog.ShowModal() != wxID_OK || dialog.GetPath().empty())
        return;
    // Remembered before listing, so even a folder with no audio becomes the next start folder.
    LastAddedFolder = dialog.GetPath();
    std::vector<std::wstring> files = ListFolderForAdding(dialog.GetPath().ToStdWstring());
    if (files.empty()) {
        Speak(TranslateUtf8("No audio files found"), true);
        return;
    }
    // Taken before the move, since files is moved from in the next call.
    const size_t count = files.size();
    ReplacePlaylistAndPlay(std::move(files), 0, true);
    // Speaks, for example, "12 files loaded".
    Speak(std::to_string(count) + " " + TranslateUtf8("files loaded"), true);
}

std::vector<std::wstring> GetClipboardMediaPaths()
{
    return MediaPathsFromClipboard(ReadClipboard());
}
