#include "shell/ModalDialogs.h"

#include "platform/system/NativeDialog.h"

#include <wx/dialog.h>
#include <wx/modalhook.h>

#include <algorithm>
#include <vector>

namespace {

// A file dialog passes through the hook twice (its own ShowModal and wxDialog's), so a dialog may
// stand here more than once.
class ModalDialogStack : public wxModalDialogHook {
public:
    const std::vector<wxDialog*>& Dialogs() const { return dialogs_; }

protected:
    int Enter(wxDialog* dialog) override
    {
        dialogs_.push_back(dialog);
        return wxID_NONE;
    }

    void Exit(wxDialog* dialog) override
    {
        const auto last = std::find(dialogs_.rbegin(), dialogs_.rend(), dialog);
        if (last != dialogs_.rend())
            dialogs_.erase(std::next(last).base());
    }

private:
    std::vector<wxDialog*> dialogs_;
};

ModalDialogStack& Stack()
{
    static ModalDialogStack stack;
    return stack;
}

// A dialog already ended (no longer modal and hidden) only waits for its ShowModal to return.
void EndIfRunning(wxDialog* dialog)
{
    if (dialog->IsModal())
        dialog->EndModal(wxID_CANCEL);
    else
        CancelShownNativeDialog(dialog->GetHandle());
}

} // namespace

void TrackModalDialogs()
{
    static bool registered = false;
    if (!registered)
        Stack().Register();
    registered = true;
}

bool EndInnermostModalDialog()
{
    const std::vector<wxDialog*>& dialogs = Stack().Dialogs();
    if (dialogs.empty())
        return false;
    // Only the innermost: the loops of the outer ones run below its loop and end after it.
    EndIfRunning(dialogs.back());
    return true;
}
