#pragma once
// Programs that go on after ours has ended: the desktop's package installer and the script that
// puts an update in place.
#include <chrono>
#include <string>
#include <vector>

// Starts arguments[0] (looked up in PATH when it has no '/') with the given arguments, never
// through a shell, in a session of its own, its standard streams on /dev/null and no other
// descriptor of ours open. It counts as started unless it ends with a non-zero status (or by a
// signal) within `settle`; after that it is left to run.
bool StartDetachedProcess(const std::vector<std::string>& arguments, std::chrono::milliseconds settle);
