#pragma once
// Shared libraries the program loads while it runs, by absolute path only (never through the
// search path, so nothing planted elsewhere is picked up). A loaded library stays loaded.
#include <string>

// Null when the file is missing or cannot be loaded (the reason goes to standard error).
void* LoadRuntimeLibrary(const std::string& utf8Path);
// Null when the library has no such symbol.
void* RuntimeLibrarySymbol(void* library, const char* name);
