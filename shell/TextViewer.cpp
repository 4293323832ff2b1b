#include "shell/TextViewer.h"

void ShowTextViewer(wxWindow*, const std::wstring&, const std::wstring&) {}
