#pragma once
// An X server of the test's own (Xvfb), so that a test that moves the keyboard focus and types
// with xdotool meets no other test's windows: tests running at the same time share the display
// scripts/test starts, and the focus is one per display.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ProgramProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

class PrivateDisplay {
public:
    PrivateDisplay();
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // Empty when the server runs; else what went wrong.
    const std::string& StartError() const { return error_; }
    // ":n", and "DISPLAY=:n" for the environment of a program started on it.
    const std::string& Name() const { return name_; }
    std::string Variable() const { return "DISPLAY=" + name_; }
    // Runs xdotool with the arguments on this display; fails the test when it fails.
    void Xdotool(const std::vector<std::string>& arguments) const;
    // Waits until the program's window shows on this display and gives it the keyboard focus.
    void FocusProgramWindow(const ProgramProcess& program) const;
    // Closes the program's window on this display as a window manager does and waits for the end
    // (ProgramProcess::CloseWindowAndWait).
    std::optional<int> CloseWindowAndWait(ProgramProcess& program, std::chrono::milliseconds timeout) const;

private:
    TempFolder folder_;
    std::string name_;
    std::string error_;
    std::unique_ptr<ProgramProcess> server_;
};

// True once a window manager runs on the display: a started one says so on the root window.
bool WindowManagerRuns(const std::string& displayName);
