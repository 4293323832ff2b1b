#pragma once
// Shared libraries the program loads while it runs. A loaded library stays loaded.
#include <optional>
#include <string>

// By absolute path only (never through the search path, so nothing planted elsewhere is picked
// up). Null when the file is missing or cannot be loaded (the reason goes to standard error).
void* LoadRuntimeLibrary(const std::string& utf8Path);
// A library of the system by its versioned file name ("libcurl.so.4"), looked for where the
// dynamic linker looks for the libraries the program is linked with, for those the program loads
// only at first use. Null when it is missing or cannot be loaded (the reason goes to standard error).
void* LoadSystemLibrary(const char* fileName);
// Null when the library has no such symbol.
void* RuntimeLibrarySymbol(void* library, const char* name);

// The symbol, or null with its name on standard error.
void* RequiredSymbol(void* library, const char* name);
// Points function at the library's symbol of that name; false when there is none.
template <typename Function>
bool ResolveSymbol(void* library, Function& function, const char* name)
{
    function = reinterpret_cast<Function>(RequiredSymbol(library, name));
    return function != nullptr;
}

// A system library's table of entry points, loaded on the first call from any thread and kept
// for the run; null when the library is missing or `resolve` (which fills the table from the
// loaded library, and may start it) answers false. One call site per kind of table.
template <typename Api, typename Resolve>
const Api* LoadedLibraryApi(const char* fileName, Resolve resolve)
{
    static const std::optional<Api> api = [&]() -> std::optional<Api> {
        void* library = LoadSystemLibrary(fileName);
        Api table;
        if (library == nullptr || !resolve(library, table))
            return std::nullopt;
        return table;
    }();
    return api ? &*api : nullptr;
}
