#pragma once
// Boxes about the program's own files that the user must read once: a library or settings file
// that was damaged and set aside, an update that could not be installed; and a file of the
// command line that had to be left out. A notice found before the main window exists waits for
// it; the window shows each one, in order, once it is on screen, and one added later as soon as
// the window is free to.
#include <string>
#include <vector>

// Any thread. The text is the English key of a translated message, with the value in place of
// its "%s" if it has one; it is translated when shown, in the language the settings chose (a
// notice may be found before they are read).
void AddProgramNotice(const char* key, std::wstring value = {});

// The notices not shown yet, translated, oldest first; they are then the caller's to show.
std::vector<std::wstring> TakeProgramNotices();
