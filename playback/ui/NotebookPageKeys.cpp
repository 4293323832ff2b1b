#include "playback/ui/NotebookPageKeys.h"

#include <wx/notebook.h>
#include <wx/toplevel.h>

namespace {

// +1 for a key that goes to the next page, -1 for the previous one, 0 for any other key.
int PageStep(const wxKeyEvent& event)
{
    if (!event.ControlDown() || event.AltDown())
        return 0;
    switch (event.GetKeyCode()) {
    case WXK_TAB: return event.ShiftDown() ? -1 : 1;
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN: return event.ShiftDown() ? 0 : 1;
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP: return event.ShiftDown() ? 0 : -1;
    default: return 0;
    }
}

// The first control of the window, in tab order, that the keyboard can reach.
wxWindow* FirstControl(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren()) {
        if (!child->IsShown() || !child->IsEnabled() || child->IsTopLevel())
            continue;
        if (child->AcceptsFocusFromKeyboard())
            return child;
        if (wxWindow* inner = FirstControl(child))
            return inner;
    }
    return nullptr;
}

void TurnPage(wxNotebook& notebook, int step)
{
    const int count = static_cast<int>(notebook.GetPageCount());
    if (count == 0)
        return;
    const int page = (notebook.GetSelection() + step + count) % count;
    // The screen reader says the new page as the focus moves into it; saying it too would be twice.
    notebook.SetSelection(static_cast<size_t>(page));
    if (wxWindow* first = FirstControl(notebook.GetPage(static_cast<size_t>(page))))
        first->SetFocus();
}

} // namespace

void ChangePagesByKeys(wxNotebook& notebook)
{
    // The hook sees the key before the focused control does: a list or the notebook itself would
    // take Ctrl+Page Down for its own scrolling.
    wxGetTopLevelParent(&notebook)->Bind(wxEVT_CHAR_HOOK, [&notebook](wxKeyEvent& event) {
        const int step = PageStep(event);
        if (step == 0) {
            event.Skip();
            return;
        }
        TurnPage(notebook, step);
    });
}
