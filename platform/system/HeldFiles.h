#pragma once
// Files a running writer holds while it writes them (an exclusive flock on its descriptor), so
// that a clean-up at the start can tell a file that a killed writer left from one that another
// running instance is writing right now.
#include <string>

// Takes the writer's lock on a file it has just created at path, waiting for a clean-up that
// looks at it meanwhile; false when the clean-up took the file away first, or when the lock
// cannot be had: the writer then makes another.
bool HoldNewFile(int file, const std::string& path);

// Whether path still names the open file (not removed, renamed over or made again since).
bool StillNamed(int file, const std::string& path);

// Removes the file at path unless a writer holds it; never follows a link, and leaves alone a
// file that is not the one it looked at (renamed over, or made again, meanwhile).
void RemoveUnlessHeld(const std::string& path);
