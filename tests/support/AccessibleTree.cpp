/*
 * Queries another process's accessibility tree by running the tests' Python helper script against
 * its pid and reading its output or exit code. Each query passes a different mode flag.
 * AccessibleTree parses the plain dump into AccessibleObject records, and the lookup helpers
 * search that parsed list.
 */
#include "tests/support/AccessibleTree.h"

#include "tests/support/RunProcess.h"
#include "tests/support/WaitUntil.h"

#include <chrono>
#include <sstream>
#include <thread>

std::string AccessibleTreeText(pid_t pid)
{
    return RunProcess({"/usr/bin/python3", LARKSPINDLE_SOURCE_DIR "/tests/support/accessible_tree.py", std::to_string(pid)})
        .output;
}

bool PressAccessibleButton(pid_t pid, const std::string& name)
{
    // Under a heavy load AT-SPI's calls time out: a walk that timed out misses the button, and a
    // press whose answer timed out may still have been made. So the press is tried again until it
    // is answered, or until the button is gone after a press that may have reached it.
    bool mayHavePressed = false;
    // Exit code 0 ends the wait at once. Code 1 counts as done only after an earlier 3, which this
    // code treats as a press that may have been made. Any other code is retried until 20 s are up.
    return WaitUntil([&] {
        const int code =
            RunProcess({"/usr/bin/python3", LARKSPINDLE_SOURCE_DIR "/tests/support/accessible_tree.py", std::to_string(pid), name})
                .exitCode;
        if (code == 0 || (code == 1 && mayHavePressed))
            return true;
        mayHavePressed = mayHavePressed || code == 3;
        return false;
    }, std::chrono::seconds(20));
}

std::string FocusedListRow(pid_t pid)
{
    return RunProcess({"/usr/bin/python3", LARKSPINDLE_SOURCE_DIR "/tests/support/accessible_tree.py", std::to_string(pid),
                          "--focused-row"})
        .output;
}

std::string AccessibleListRows(pid_t pid)
{
    return RunProcess({"/usr/bin/python3", LARKSPINDLE_SOURCE_DIR "/tests/support/accessible_tree.py", std::to_string(pid),
                          "--list-rows"})
        .output;
}

bool WaitForListRows(pid_t pid, int rows)
{
    // The script itself waits for the given row count; only exit code 0 answers true.
    return RunProcess({"/usr/bin/python3", LARKSPINDLE_SOURCE_DIR "/tests/support/accessible_tree.py", std::to_string(pid),
                          "--until-rows", std::to_string(rows)})
               .exitCode == 0;
}

std::string AccessibleFieldTexts(pid_t pid)
{
    return RunProcess({"/usr/bin/python3", LARKSPINDLE_SOURCE_DIR "/tests/support/accessible_tree.py", std::to_string(pid),
                          "--field-texts"})
        .output;
}

std::vector<AccessibleObject> AccessibleTree(pid_t pid)
{
    std::vector<AccessibleObject> objects;
    std::istringstream lines(AccessibleTreeText(pid));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string depth, focusable;
        AccessibleObject object;
        // Fields are depth, role, focusable and name, split by tabs. The depth is dropped, the
        // name is the rest of the line and may be empty, and a line with fewer than three fields
        // is skipped. Only "1" marks an object focusable.
        if (std::getline(fields, depth, '\t') && std::getline(fields, object.role, '\t') && std::getline(fields, focusable, '\t')) {
            std::getline(fields, object.name);
            object.focusable = focusable == "1";
            objects.push_back(object);
        }
    }
    return objects;
}

std::vector<AccessibleObject> AccessibleTreeWhen(pid_t pid,
    const std::function<bool(const std::vector<AccessibleObject>&)>& condition)
{
    std::vector<AccessibleObject> tree;
    // Makes up to 100 tries 200 ms apart, plus each script run. The last tree comes back even when
    // the condition never held, so callers check it again.
    for (int i = 0; i < 100; ++i) {
        tree = AccessibleTree(pid);
        if (condition(tree))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return tree;
}

std::string NameOfRole(const std::vector<AccessibleObject>& tree, const std::string& role)
{
    for (const AccessibleObject& object : tree) {
        if (object.role == role)
            return object.name;
    }
    return {};
}

bool HasObject(const std::vector<AccessibleObject>& tree, const std::string& role, const std::string& name)
{
    for (const AccessibleObject& object : tree) {
        if (object.role == role && object.name == name)
            return true;
    }
    return false;
}

std::string UnnamedFocusable(const std::vector<AccessibleObject>& tree)
{
    std::string unnamed;
    for (const AccessibleObject& object : tree) {
        if (object.focusable && object.name.empty())
            unnamed += object.role + "; ";
    }
    return unnamed;
}
