#pragma once
// A modal read-only view of a text: tags too long to be spoken, the readme.
#include <string>

class wxWindow;

// The caption is shown as given; the text opens with the caret at its start, nothing selected.
void ShowTextViewer(wxWindow* owner, const std::wstring& caption, const std::wstring& text);
// The same, with the text area named for what it holds (the readme's).
void ShowNamedTextViewer(wxWindow* owner, const std::wstring& caption, const std::wstring& text, const std::wstring& textName);
