/*
 * Shows program messages in a message box with an icon for each kind, unless a recorder has been
 * set, which then receives them instead.
 */
#include "shell/ProgramMessageBox.h"

#include <wx/defs.h>

#include "shell/MainWindow.h"
#include "shell/MessageBox.h"

namespace {

ProgramMessageRecorder recorder; // user-interface thread

long IconStyle(ProgramMessageIcon icon)
{
    switch (icon) {
    case ProgramMessageIcon::Error: return wxICON_ERROR;
    case ProgramMessageIcon::Warning: return wxICON_WARNING;
    case ProgramMessageIcon::Information: return wxICON_INFORMATION;
    }
    // Values outside the enumeration show as errors.
    return wxICON_ERROR;
}

} // namespace

void ShowProgramMessageBox(const std::wstring& text, ProgramMessageIcon icon)
{
    if (recorder) {
        recorder(text, icon);
        return;
    }
    ShowMessageBox(GetOwnerWindow(), text, L"Larkspindle", wxOK | IconStyle(icon));
}

void SetProgramMessageRecorder(ProgramMessageRecorder newRecorder)
{
    // A recorder that tests false, such as an empty one, brings back the message box.
    recorder = std::move(newRecorder);
}
