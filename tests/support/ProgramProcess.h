#pragma once
// The real program started as a process of its own, for tests that run it whole. Its output goes to
// a file, so a test can show it when something fails, and it meets nothing of the session the
// tests run in (PrivateSession).
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What a started copy of the program gets on top of the test's own environment, as NAME=value:
// per-user folders under root and a runtime folder there (0700, created here, so it hands over
// only to copies started with the same root), a session bus address that leads nowhere (no
// Secret Service, so no keyring is asked) and a speech address that nobody answers.
std::vector<std::string> PrivateSession(const std::filesystem::path& root);
// PrivateSession on the display given as "DISPLAY=...", but with the tests' own session bus and
// speech service, so that AT-SPI and the tests' speech capture reach the program.
std::vector<std::string> HeardSession(const std::filesystem::path& root, const std::string& displayVariable);

class ProgramProcess {
public:
    // The environment's NAME=value entries replace the test's own for the program alone. Its
    // diagnostics go to the output file too, unless an error file of their own is given.
    ProgramProcess(const std::vector<std::string>& arguments, const std::filesystem::path& outputFile,
        const std::vector<std::string>& environment, const std::filesystem::path& errorFile = {});
    // Kills the process when it still runs.
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    pid_t Pid() const { return pid_; }
    // The exit code, or nothing when it still runs after the time-out (or died by a signal: -1).
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
    bool Running();
    std::string Output() const;

    // Waits for the program's window, asks it to close as a window manager does, and waits for
    // the end: the exit code, or nothing when the program did not end in time.
    std::optional<int> CloseWindowAndWait(std::chrono::milliseconds timeout);

private:
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
    std::filesystem::path outputFile_;
};

// Asks the process's top-level window captioned "Larkspindle" (or "Larkspindle - " and what plays)
// to close, as a window manager does (WM_DELETE_WINDOW). False when the process has no such window (yet).
bool CloseProgramWindow(pid_t pid);
bool HasProgramWindow(pid_t pid);
// The caption of that window; empty while there is none.
std::string ProgramWindowTitle(pid_t pid);
