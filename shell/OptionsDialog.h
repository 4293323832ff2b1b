#pragma once
// The Options dialog.

class wxWindow;

void ShowOptions(wxWindow* owner);
