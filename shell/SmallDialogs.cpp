/*
 * One-field dialogs and the preset popup of the main window. AskField builds a dialog from a
 * layout, caps and fills its one text field, and runs a FieldCheck on every OK until the check
 * accepts. Jump to time, Open URL and Save preset each supply their own check, then act on the
 * accepted text. The preset popup lists the names from ReadPresetNames as load items, with a
 * delete submenu and a Save item. The chosen item comes back as a menu command whose id encodes
 * the name's position.
 */
#include "shell/SmallDialogs.h"

#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "effects/EffectPresets.h"
#include "playback/DialogInput.h"
#include "playback/MediaOpen.h"
#include "playback/PlayTrack.h"
#include "playback/Transport.h"
#include "playback/ui/DialogBuilder.h"
#include "platform/system/MenuAccess.h"
#include "platform/system/TextHelpers.h"
#include "resources/CommandIds.h"
#include "shell/MainWindow.h"
#include "shell/MessageBox.h"

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

// The longest texts the three fields accept, passed to SetMaxLength.
constexpr size_t MaxTimeText = 63;
constexpr size_t MaxUrlText = 2047;
constexpr size_t MaxPresetText = 127;
// At most 100 names are listed, so load ids stay within IDM_PRESET_LOAD_FIRST + 99 and delete ids
// within IDM_PRESET_DELETE_FIRST + 99.
constexpr size_t MaxPresetMenuNames = 100;

// What a field's OK does: the text is accepted (the dialog ends with OK), or the reason it is
// not, a translation key shown while the dialog stays open with its text.
using FieldCheck = std::function<const char*(const std::wstring& text)>;

// Runs a one-field dialog; the accepted text, or nothing when it was cancelled.
std::optional<std::wstring> AskField(const DialogLayout& layout, int editId, const std::wstring& initial,
    size_t maxLength, const FieldCheck& check)
{
    // Always parented to MainWindowHandle, and lives on the stack for the one ShowModal call, so
    // the lambda below may capture it and the field by reference.
    wxDialog dialog;
    CreateDialogFromLayout(dialog, MainWindowHandle, layout);
    auto* edit = FindControl<wxTextCtrl>(dialog, editId);
    edit->SetMaxLength(static_cast<unsigned long>(maxLength));
    edit->ChangeValue(wxString(initial));
    // Bound to wxID_OK only, so Cancel and the close box keep their default handling. Returning
    // without EndModal keeps the dialog open with the refused text selected, so typing replaces
    // it.
    dialog.Bind(wxEVT_BUTTON, [&](wxCommandEvent&) {
        if (const char* refusal = check(edit->GetValue().ToStdWstring())) {
            ShowMessageBox(&dialog, Translate(refusal), dialog.GetTitle().ToStdWstring(), wxOK | wxICON_WARNING);
            edit->SetFocus();
            edit->SelectAll();
            return;
        }
        dialog.EndModal(wxID_OK);
    }, wxID_OK);
    // Selecting the initial text lets typing replace it, for example the current position in Jump
    // to time.
    edit->SetFocus();
    edit->SelectAll();
    // Cancel, Escape and the close box all end with a code other than wxID_OK.
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    // The same text the check accepted, since EndModal(wxID_OK) is reached only after the check
    // returned null.
    return edit->GetValue().ToStdWstring();
}

// The clipboard's text when it is a web address, else empty (also when the clipboard is busy).
std::wstring ClipboardAddress()
{
    // A clipboard that cannot be opened, or that holds no Unicode text, gives an empty field.
    wxClipboardLocker locker;
    if (!locker || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT))
        return {};
    wxTextDataObject data;
    if (!wxTheClipboard->GetData(data))
        return {};
    const wxString text = data.GetText();
    const wxString lower = text.Left(8).Lower();
    return lower.StartsWith(L"http://") || lower.StartsWith(L"https://") ? text.ToStdWstring() : std::wstring();
}

void AppendPresetItems(wxMenu& menu, const std::vector<std::wstring>& names)
{
    // Load and delete items use the same positions, so item i in both lists names names[i].
    const size_t count = std::min(names.size(), MaxPresetMenuNames);
    for (size_t i = 0; i < count; ++i)
        menu.Append(IDM_PRESET_LOAD_FIRST + static_cast<int>(i), wxString(names[i]));
    menu.AppendSeparator();
    // Owned by the menu once AppendSubMenu has run.
    auto* deleting = new wxMenu;
    for (size_t i = 0; i < count; ++i)
        deleting->Append(IDM_PRESET_DELETE_FIRST + static_cast<int>(i), wxString(names[i]));
    menu.AppendSubMenu(deleting, wxString(Translate("&Delete preset")));
}

// Under the mouse when it lies on the window, else just inside its top-left corner.
wxPoint PresetMenuPlace(wxWindow* owner)
{
    // Screen coordinates; PopupMenu wants client coordinates, hence the conversion in both cases.
    const wxPoint mouse = wxGetMousePosition();
    if (owner->GetScreenRect().Contains(mouse))
        return owner->ScreenToClient(mouse);
    // 20 pixels right and 40 down from the window's top-left screen corner.
    return owner->ScreenToClient(owner->GetScreenPosition() + wxPoint(20, 40));
}

} // namespace

void ShowJumpToTime(wxWindow*)
{
    // The position is truncated to whole seconds, then clamped at zero: 83.7 becomes 83, and -2.5
    // becomes -2 and then 0.
    const std::wstring now = FormatDuration(std::max(0.0, static_cast<double>(static_cast<long long>(GetPlaybackPosition()))));
    const auto typed = AskField(JumpToTimeLayout(), IDC_TIME_EDIT, now, MaxTimeText, [](const std::wstring& text) {
        return ParseJumpTime(text) ? nullptr : "Enter the time as mm:ss, hh:mm:ss or seconds.";
    });
    // The check already refused any text ParseJumpTime rejects, so the dereference has a value.
    if (typed)
        SeekTo(*ParseJumpTime(*typed));
}

void OpenUrlCommand()
{
    // Starts with the clipboard's address when it holds one, else empty.
    const auto typed = AskField(OpenUrlLayout(), IDC_URL_EDIT, ClipboardAddress(), MaxUrlText, [](const std::wstring& text) {
        // Empty text gets its own message before the protocol test.
        if (text.empty())
            return "Please enter a stream URL.";
        return IsOpenableAddress(text) ? nullptr : "Only http:// and https:// URLs are supported.";
    });
    if (typed)
        ReplacePlaylistAndPlay({*typed}, 0, true);
}

void SavePresetCommand()
{
    const auto typed = AskField(PresetNameLayout(), IDC_PRESET_NAME_EDIT, L"", MaxPresetText, [](const std::wstring& text) {
        // The check and the save both go through PresetNameFromPrompt. A text it reduces to an
        // empty name is refused, and the saved name is the one that passed the check.
        return PresetNameFromPrompt(text).empty() ? "Please enter a name." : nullptr;
    });
    if (typed)
        SavePresetNamed(PresetNameFromPrompt(*typed));
}

void ShowPresetMenu(wxWindow* owner)
{
    // Without an owner there is nowhere to pop up the menu.
    if (owner == nullptr)
        return;
    wxMenu menu;
    const std::vector<std::wstring> names = ReadPresetNames();
    if (names.empty())
        menu.Append(wxID_ANY, wxString(Translate("(No presets saved)")))->Enable(false);
    else
        AppendPresetItems(menu, names);
    menu.AppendSeparator();
    menu.Append(IDM_PRESET_SAVE, wxString(Translate("&Save current as new preset...")));
    // The first item that can be chosen: a preset, or Save while there is none.
    NamePopupMenu(menu.m_menu, TranslateUtf8("Presets"), names.empty() ? 2 : 0);
    // Blocks until the menu closes; a chosen item is then sent as a command event.
    owner->PopupMenu(&menu, PresetMenuPlace(owner));
}
