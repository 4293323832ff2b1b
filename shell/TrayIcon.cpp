#include "shell/TrayIcon.h"

#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "platform/system/WindowActivation.h"
#include "resources/CommandIds.h"
#include "shell/MainWindowMessages.h"

#include <wx/artprov.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/taskbar.h>
#include <wx/weakref.h>

namespace {

// GTK reports a single click on the icon as its activation and the context-menu request as a
// click of its own; they stand for the double click and the right-button release here.
class TrayIcon : public wxTaskBarIcon {
public:
    TrayIcon()
    {
        Bind(wxEVT_TASKBAR_LEFT_DCLICK, [](wxTaskBarIconEvent&) { PostTrayNotify(TrayLeftDoubleClick); });
        Bind(wxEVT_TASKBAR_CLICK, [](wxTaskBarIconEvent&) { PostTrayNotify(TrayRightUp); });
        // Queued, so that Exit runs its shut-down after the menu has closed.
        Bind(wxEVT_MENU, [](wxCommandEvent& event) { PostMainWindowCommand(event.GetId()); });
    }
};

TrayIcon* Icon = nullptr; // while the icon is shown
wxWeakRef<wxWindow> FocusWhenHidden; // the control that had the focus as the window was hidden

// The window's control that has the focus, or null when the focus is elsewhere.
wxWindow* FocusInside(wxFrame* window)
{
    for (wxWindow* at = wxWindow::FindFocus(); at != nullptr; at = at->GetParent()) {
        if (at == window)
            return wxWindow::FindFocus();
    }
    return nullptr;
}

// The theme's program icon; a plain square where the desktop has no icon theme.
wxIcon ProgramIcon()
{
    wxIcon icon = wxArtProvider::GetIcon(wxART_EXECUTABLE_FILE, wxART_OTHER, wxSize(22, 22));
    if (icon.IsOk())
        return icon;
    wxBitmap bitmap(22, 22);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxBLUE_BRUSH);
        dc.Clear();
    }
    icon.CopyFromBitmap(bitmap);
    return icon;
}

} // namespace

void HideToTray(wxFrame* window)
{
    if (window == nullptr)
        return;
    // Also when the notification area went away after the icon was added: nothing would show it.
    if (!wxTaskBarIcon::IsAvailable()) {
        if (!window->IsIconized())
            window->Iconize(true);
        return;
    }
    if (Icon == nullptr) {
        Icon = new TrayIcon;
        Icon->SetIcon(ProgramIcon(), "Larkspindle");
    }
    if (!window->IsShown())
        return;
    FocusWhenHidden = FocusInside(window);
    window->Hide();
    // A hidden window leaves the listener nowhere: say where it went and how it comes back.
    Speak(TranslateUtf8("Hidden to the notification area: start Larkspindle again to show it"), true);
}

void RestoreWindow(wxFrame* window)
{
    if (window == nullptr)
        return;
    window->Show();
    if (window->IsIconized())
        window->Iconize(false);
    if (FocusWhenHidden)
        FocusWhenHidden->SetFocus();
    FocusWhenHidden = nullptr;
    ActivateWindow(window->GetHandle());
}

// Without an icon a minimised window stands for the hidden one, and toggling brings it back.
void ToggleWindow(wxFrame* window)
{
    if (window == nullptr)
        return;
    const bool minimisedInstead = window->IsIconized() && !wxTaskBarIcon::IsAvailable();
    if (window->IsShown() && !minimisedInstead)
        HideToTray(window);
    else
        RestoreWindow(window);
}

void ShowTrayMenu(wxFrame* window)
{
    if (Icon == nullptr || window == nullptr)
        return;
    wxMenu menu;
    menu.Append(IDM_TRAY_RESTORE, wxString(Translate("&Restore")));
    menu.AppendSeparator();
    menu.Append(IDM_PLAY_PAUSE, wxString(Translate("&Play/Pause")));
    menu.Append(IDM_STOP, wxString(Translate("&Stop")));
    menu.Append(IDM_PREV_TRACK, wxString(Translate("P&revious")));
    menu.Append(IDM_NEXT_TRACK, wxString(Translate("&Next")));
    menu.AppendSeparator();
    menu.Append(IDM_TRAY_EXIT, wxString(Translate("E&xit")));
    Icon->PopupMenu(&menu);
}

void RemoveTrayIcon()
{
    if (Icon == nullptr)
        return;
    Icon->RemoveIcon();
    Icon->Destroy();
    Icon = nullptr;
}
