#pragma once
// Builds a dialog from its layout in resources/: the caption and texts in the user's language,
// the controls at their places in reading order (so the tab order follows the layout), and
// every control that takes the focus named for the screen reader.
#include "resources/DialogLayout.h"

#include <string>

class wxDialog;
class wxSize;
class wxWindow;

// Creates dialog as a modal-ready dialog owned by owner. Ids 1 and 2 become the toolkit's OK and
// Cancel, so Enter and Escape act on them; the first DefaultButton is the default.
void CreateDialogFromLayout(wxDialog& dialog, wxWindow* owner, const DialogLayout& layout);

// The toolkit id of a layout control id.
int WindowIdOf(int layoutId);

// Finds a control of a built dialog by its layout id, as the given kind of window.
template <typename Control>
Control* FindControl(wxDialog& dialog, int layoutId);

// A control's accessible name, for controls whose name changes (UTF-8 or wide text).
void NameControl(wxWindow* control, const std::wstring& name);

// For dialogs that lay their controls out again as they are resized, in dialog units as the
// layouts are.
wxSize ClientSizeInDialogUnits(wxDialog& dialog);
void PlaceControl(wxDialog& dialog, int layoutId, int x, int y, int width, int height);

#include <wx/dialog.h>

template <typename Control>
Control* FindControl(wxDialog& dialog, int layoutId)
{
    return dynamic_cast<Control*>(dialog.FindWindow(WindowIdOf(layoutId)));
}
