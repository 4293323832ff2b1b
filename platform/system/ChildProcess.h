#pragma once
// Runs an outside program as a hidden child: from an argument vector (never through a shell),
// with no standard input, every descriptor above 2 closed, in a working folder the caller names,
// standard output and standard error captured together. A child still running at the deadline
// gets SIGTERM, then SIGKILL after a short grace, and is always reaped. Blocks the calling
// thread until the child has ended; safe on any thread.
#include <atomic>
#include <chrono>
#include <limits>
#include <string>
#include <vector>

struct ChildRun {
    bool started = false;
    bool timedOut = false; // the deadline ended it
    bool cancelled = false; // the calling thread's cancel flag ended it
    int exitCode = -1;     // its exit status; -1 when it was killed by a signal or not started
    bool outputCut = false; // it wrote more than the limit, and was ended as at the deadline
    std::string output;    // standard output and standard error in the order they were written
};

// Every child the calling thread runs from now on is also ended, as at its deadline, once *flag
// is set; null removes it. The flag must outlive the thread's runs.
void SetThreadChildCancel(const std::atomic<bool>* flag);

// arguments[0] is the program's path; the program inherits this process's environment. A child
// that writes more than outputLimit bytes is ended; output then holds the first outputLimit.
ChildRun RunChildProcess(const std::vector<std::string>& arguments, const std::string& workingFolder,
    std::chrono::milliseconds deadline, std::size_t outputLimit = std::numeric_limits<std::size_t>::max());
