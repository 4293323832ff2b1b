#pragma once
// The program's own message boxes: owned by GetOwnerWindow, captioned "Larkspindle", one OK
// button. Callers below the shell show their errors through this without knowing the toolkit.
// User-interface thread; the box runs a nested message loop until it is closed.
#include <functional>
#include <string>

enum class ProgramMessageIcon { Error, Warning, Information };

void ShowProgramMessageBox(const std::wstring& text, ProgramMessageIcon icon);

// While a recorder is set, boxes go to it instead of the screen (tests); an empty function
// restores the screen.
using ProgramMessageRecorder = std::function<void(const std::wstring& text, ProgramMessageIcon icon)>;
void SetProgramMessageRecorder(ProgramMessageRecorder recorder);
