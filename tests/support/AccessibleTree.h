#pragma once
// What a screen reader reads of a process over AT-SPI, as tests/support/accessible_tree.py
// prints it (Debian's own python3 has pyatspi). The process must be on the test session's bus.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

struct AccessibleObject {
    std::string role;
    bool focusable = false;
    std::string name;
};

// The tree as the script prints it, one object a line; empty when it could not be read.
std::string AccessibleTreeText(pid_t pid);
std::vector<AccessibleObject> AccessibleTree(pid_t pid);
// Presses the process's first push button of this name, as a screen reader user would; false
// when there is none.
bool PressAccessibleButton(pid_t pid, const std::string& name);
// The focused row of the process's focused list, as the screen reader says it: "name<TAB>row<TAB>rows"
// and a line end, the row counted from 1; empty while no selected row has the focus.
std::string FocusedListRow(pid_t pid);
// Each list of the process with the rows it holds so far, without reading them: "name\trows" lines.
std::string AccessibleListRows(pid_t pid);
// Waits until a list of the process holds at least this many rows, asking as often as AT-SPI
// answers; false when none did within a minute.
bool WaitForListRows(pid_t pid, int rows);
// The text in each text field of the process, after the field's name, as the screen reader reads
// it: "name\ttext" lines.
std::string AccessibleFieldTexts(pid_t pid);
// Polls the tree until the condition holds, at most 20 seconds; the last tree read.
std::vector<AccessibleObject> AccessibleTreeWhen(pid_t pid,
    const std::function<bool(const std::vector<AccessibleObject>&)>& condition);

// The name of the first object of the role, or "".
std::string NameOfRole(const std::vector<AccessibleObject>& tree, const std::string& role);
// True when an object of the role has exactly this name.
bool HasObject(const std::vector<AccessibleObject>& tree, const std::string& role, const std::string& name);
// The roles of the focusable objects without a name, each followed by "; ".
std::string UnnamedFocusable(const std::vector<AccessibleObject>& tree);
