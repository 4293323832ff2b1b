#include "shell/HotkeyDialog.h"

#include "core/HotkeySettings.h"
#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "platform/system/WindowActivation.h"
#include "playback/ui/DialogBuilder.h"
#include "resources/OptionsDialogLayout.h"
#include "shell/GlobalHotkeys.h"
#include "shell/MessageBox.h"

#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <optional>

namespace {

// The combination field: a key pressed in it, with its modifiers, becomes the combination.
// Tab and Shift+Tab still move on, Enter and Escape still reach the dialog's buttons, and
// Backspace or Delete alone clear the field.
class HotkeyField {
public:
    HotkeyField(wxTextCtrl* field, unsigned modifiers, unsigned virtualKey)
        : field_(field), modifiers_(modifiers & (MOD_CONTROL | MOD_ALT | MOD_SHIFT)), key_(virtualKey),
          ownModifiers_(modifiers_), ownKey_(virtualKey)
    {
        if (key_ == 0)
            modifiers_ = 0;
        field_->Bind(wxEVT_KEY_DOWN, &HotkeyField::OnKeyDown, this);
        // The text itself is ours; the keys that leave the field go on to the dialog.
        field_->Bind(wxEVT_CHAR, [](wxKeyEvent& event) { event.Skip(LeavesField(event)); });
        Show();
    }
    unsigned Modifiers() const { return modifiers_; }
    unsigned Key() const { return key_; }
    // The keyboard's grab takes the focus from the window while a held combination is pressed;
    // the field stays the window's own focus.
    bool HasFocus() const { return IsFocusOfItsWindow(field_->GetHandle()); }

    // A combination this program holds arrives through its grab, never as a key of the field.
    void Take(unsigned modifiers, unsigned virtualKey)
    {
        modifiers_ = modifiers & (MOD_CONTROL | MOD_ALT | MOD_SHIFT);
        key_ = virtualKey;
        Show();
        SayIfInUse();
    }

    // The binding that already has the combination, other than the one being edited.
    const HotkeyBinding* OtherBinding() const
    {
        if (key_ == 0 || (modifiers_ == ownModifiers_ && key_ == ownKey_))
            return nullptr;
        const auto found = std::find_if(HotkeyBindings.begin(), HotkeyBindings.end(), [this](const HotkeyBinding& binding) {
            return binding.modifiers == modifiers_ && binding.virtualKey == key_;
        });
        return found == HotkeyBindings.end() ? nullptr : &*found;
    }

    // "Ctrl+Alt+P is in use by Play/Pause"; empty when the combination is free.
    std::wstring InUseText() const
    {
        const HotkeyBinding* other = OtherBinding();
        if (other == nullptr)
            return {};
        return wxString::Format(wxString(Translate("%s is in use by %s")), wxString(HotkeyText(modifiers_, key_)),
            wxString(Translate(HotkeyActions[other->actionRow].name)))
            .ToStdWstring();
    }

private:
    static unsigned ModifiersOf(const wxKeyEvent& event)
    {
        return (event.ControlDown() ? MOD_CONTROL : 0u) | (event.AltDown() ? MOD_ALT : 0u) | (event.ShiftDown() ? MOD_SHIFT : 0u);
    }
    static bool IsModifierKey(int code)
    {
        return code == WXK_CONTROL || code == WXK_ALT || code == WXK_SHIFT || code == WXK_WINDOWS_LEFT ||
            code == WXK_WINDOWS_RIGHT || code == WXK_RAW_CONTROL;
    }

    // Tab and Shift+Tab move on, Enter presses OK and Escape cancels, as in any dialog.
    static bool LeavesField(const wxKeyEvent& event)
    {
        const int code = event.GetKeyCode();
        const unsigned modifiers = ModifiersOf(event);
        return (code == WXK_TAB && (modifiers & ~MOD_SHIFT) == 0) ||
            ((code == WXK_RETURN || code == WXK_NUMPAD_ENTER || code == WXK_ESCAPE) && modifiers == 0);
    }

    void OnKeyDown(wxKeyEvent& event)
    {
        if (LeavesField(event)) {
            event.Skip();
            return;
        }
        const int code = event.GetKeyCode();
        const unsigned modifiers = ModifiersOf(event);
        if ((code == WXK_BACK || code == WXK_DELETE) && modifiers == 0) {
            modifiers_ = key_ = 0;
        } else if (!IsModifierKey(code)) {
            const unsigned key = VirtualKeyOfKeycode(event.GetRawKeyFlags());
            if (key != 0) {
                key_ = key;
                modifiers_ = modifiers;
                Show();
                SayIfInUse();
                return;
            }
        }
        Show();
    }

    void Show() { field_->ChangeValue(key_ == 0 ? wxString() : wxString(HotkeyText(modifiers_, key_))); }

    void SayIfInUse() const
    {
        const std::wstring text = InUseText();
        if (!text.empty())
            SpeakWide(text, true);
    }

    wxTextCtrl* field_;
    unsigned modifiers_;
    unsigned key_;
    unsigned ownModifiers_; // the combination the dialog opened with, which is its own
    unsigned ownKey_;
};

class HotkeyDialog : public wxDialog {
public:
    HotkeyDialog(wxWindow* owner, const HotkeyDialogParams& params)
    {
        CreateDialogFromLayout(*this, owner, HotkeyLayout());
        SetTitle(wxString(Translate(params.editing ? "Edit Global Hotkey" : "Add Global Hotkey")));
        action_ = FindControl<wxChoice>(*this, IDC_HOTKEY_ACTION);
        for (const HotkeyAction& action : HotkeyActions)
            action_->Append(wxString(Translate(action.name)));
        action_->SetSelection(params.actionRow >= 0 && params.actionRow < static_cast<int>(HotkeyActions.size()) ? params.actionRow : 0);
        field_.emplace(FindControl<wxTextCtrl>(*this, IDC_HOTKEY_ENTRY), params.modifiers, params.virtualKey);
        Bind(wxEVT_BUTTON, &HotkeyDialog::OnOk, this, wxID_OK);
        DivertGlobalHotkeys([this](int id) { OnHeldCombination(id); });
        // GTK gives a dialog's controls no focus of their own: the first one takes it.
        action_->SetFocus();
    }
    ~HotkeyDialog() override { DivertGlobalHotkeys({}); }
    void TakeInto(HotkeyDialogParams& params) const
    {
        params.actionRow = action_->GetSelection();
        params.virtualKey = field_->Key();
        params.modifiers = field_->Modifiers();
    }

private:
    // Typed into the field, a combination of a binding is that combination; elsewhere in the
    // dialog it does nothing.
    void OnHeldCombination(int id)
    {
        const auto found = std::find_if(HotkeyBindings.begin(), HotkeyBindings.end(),
            [id](const HotkeyBinding& binding) { return binding.id == id; });
        if (found != HotkeyBindings.end() && field_->HasFocus())
            field_->Take(found->modifiers, found->virtualKey);
    }

    void OnOk(wxCommandEvent&)
    {
        if (field_->Key() == 0)
            ShowMessageBox(this, Translate("Please enter a hotkey."), Translate("Error"), wxOK | wxICON_WARNING);
        else if (field_->Modifiers() == 0)
            ShowMessageBox(this,
                Translate("Global hotkeys require at least one modifier key (Ctrl, Alt, or Shift)."),
                Translate("Error"), wxOK | wxICON_WARNING);
        else if (const std::wstring inUse = field_->InUseText(); !inUse.empty())
            ShowMessageBox(this, inUse, Translate("Error"), wxOK | wxICON_WARNING);
        else
            EndModal(wxID_OK);
    }

    wxChoice* action_ = nullptr;
    std::optional<HotkeyField> field_;
};

} // namespace

bool ShowHotkeyDialog(wxWindow* owner, HotkeyDialogParams& params)
{
    HotkeyDialog dialog(owner, params);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    dialog.TakeInto(params);
    return true;
}
