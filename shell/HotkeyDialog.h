#pragma once
// The Add/Edit dialog of one global hotkey (600): an action from HotkeyActions and a key
// combination typed into its hotkey field.

class wxWindow;

struct HotkeyDialogParams {
    unsigned modifiers = 0; // MOD_ bits; the dialog never sets MOD_WIN
    unsigned virtualKey = 0;
    int actionRow = 0;
    bool editing = false;
};

// True when the user pressed OK with a key and at least one of Ctrl, Alt and Shift; the params
// then hold the choice. Cancel leaves them as they were.
bool ShowHotkeyDialog(wxWindow* owner, HotkeyDialogParams& params);
