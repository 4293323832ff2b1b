/*
 * Loads shared libraries with dlopen and looks up their symbols, writing the reason for each
 * failure to standard error.
 */
#include "platform/system/RuntimeLibrary.h"

#include <dlfcn.h>

#include <cstdio>

namespace {

void* OpenLibrary(const char* name)
{
    // RTLD_NOW resolves every symbol at load, so a library lacking one fails here rather than at a
    // later call. RTLD_LOCAL keeps its symbols from libraries loaded afterwards.
    void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        std::fprintf(stderr, "cannot load %s: %s\n", name, reason != nullptr ? reason : "unknown");
    }
    return library;
}

} // namespace

void* LoadRuntimeLibrary(const std::string& utf8Path)
{
    if (utf8Path.empty() || utf8Path.front() != '/')
        return nullptr;
    return OpenLibrary(utf8Path.c_str());
}

void* LoadSystemLibrary(const char* fileName)
{
    return OpenLibrary(fileName);
}

void* RuntimeLibrarySymbol(void* library, const char* name)
{
    return library != nullptr ? dlsym(library, name) : nullptr;
}

void* RequiredSymbol(void* library, const char* name)
{
    void* symbol = RuntimeLibrarySymbol(library, name);
    if (symbol == nullptr)
        std::fprintf(stderr, "the library loaded lacks %s\n", name);
    return symbol;
}
