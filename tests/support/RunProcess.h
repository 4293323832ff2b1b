#pragma once
// Runs a program (never through a shell) and collects what it printed, for fixtures made with
// sox or ffmpeg and for tests that start the player itself.
#include <string>
#include <vector>

struct ProcessResult {
    int exitCode = -1; // -1 when it could not start or was killed by a signal
    std::string output; // standard output and standard error together
};

ProcessResult RunProcess(const std::vector<std::string>& arguments);

// Runs the program and fails the current test when it does not exit with 0.
void RunOrFail(const std::vector<std::string>& arguments);
