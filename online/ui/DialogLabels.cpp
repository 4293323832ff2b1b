#include "online/ui/DialogLabels.h"

#include "platform/system/AccessibleNames.h"

#include <wx/stattext.h>
#include <wx/utils.h>

#include <string>

namespace {

std::string WithoutMnemonic(const wxString& text)
{
    return std::string(wxStripMenuCodes(text, wxStrip_Mnemonics).ToUTF8().data());
}

} // namespace

void TieLabel(wxStaticText* label, wxWindow* control)
{
    ::TieLabelToControl(label->GetHandle(), control->GetHandle(), WithoutMnemonic(label->GetLabel()));
}

void NameControl(wxWindow* control, const wxString& text)
{
    ::TieLabelToControl(nullptr, control->GetHandle(), WithoutMnemonic(text));
}
