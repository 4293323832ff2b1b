#pragma once
// A modal read-only view of a text: tags too long to be spoken, the readme.
#include <string>

class wxWindow;

// The caption is shown as given.
void ShowTextViewer(wxWindow* owner, const std::wstring& caption, const std::wstring& text);
