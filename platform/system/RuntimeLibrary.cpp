#include "platform/system/RuntimeLibrary.h"

#include <dlfcn.h>

#include <cstdio>

void* LoadRuntimeLibrary(const std::string& utf8Path)
{
    if (utf8Path.empty() || utf8Path.front() != '/')
        return nullptr;
    void* library = dlopen(utf8Path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        std::fprintf(stderr, "cannot load %s: %s\n", utf8Path.c_str(), reason != nullptr ? reason : "unknown");
    }
    return library;
}

void* RuntimeLibrarySymbol(void* library, const char* name)
{
    return library != nullptr ? dlsym(library, name) : nullptr;
}
