/*
 * Opens libphonon from the lib folder under the program's directory and looks up the seven
 * binaural-effect functions once per process; callers get the filled table, or null when the
 * folder, library or any function is missing.
 */
#include "effects/PhononLibrary.h"

#include "platform/system/ProgramFolders.h"
#include "platform/system/RuntimeLibrary.h"
#include "platform/system/TextHelpers.h"

namespace {

template <typename Function>
bool Resolve(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(RuntimeLibrarySymbol(library, name));
    return function != nullptr;
}

bool ResolveAll(void* library, PhononEntryPoints& entry)
{
    // The && chain stops at the first name not found, leaving the table part filled; Load then
    // returns null, so no partial table is handed out.
    return Resolve(library, "iplContextCreate", entry.createContext)
        && Resolve(library, "iplContextRelease", entry.releaseContext)
        && Resolve(library, "iplHRTFCreate", entry.createHrtf) && Resolve(library, "iplHRTFRelease", entry.releaseHrtf)
        && Resolve(library, "iplBinauralEffectCreate", entry.createEffect)
        && Resolve(library, "iplBinauralEffectRelease", entry.releaseEffect)
        && Resolve(library, "iplBinauralEffectApply", entry.applyEffect);
}

const PhononEntryPoints* Load()
{
    static PhononEntryPoints entry{};
    const std::wstring folder = ProgramDirectory();
    if (folder == L".")
        return nullptr;
    void* library = LoadRuntimeLibrary(WideToUtf8(folder + L"/lib/libphonon.so"));
    return library != nullptr && ResolveAll(library, entry) ? &entry : nullptr;
}

} // namespace

const PhononEntryPoints* LoadPhononLibrary()
{
    // Set on the first call only; a failed load stays null and is not retried.
    static const PhononEntryPoints* const loaded = Load();
    return loaded;
}
