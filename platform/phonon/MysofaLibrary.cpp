/*
 * Resolves the four libmysofa entry points from the runtime-loaded library. ResolveMysofa stops at
 * the first missing symbol and reports failure to LoadedLibraryApi.
 */
#include "platform/phonon/MysofaLibrary.h"

#include "platform/system/RuntimeLibrary.h"

namespace {

bool ResolveMysofa(void* library, MysofaApi& a)
{
    return ResolveSymbol(library, a.open, "mysofa_open") &&
        ResolveSymbol(library, a.close, "mysofa_close") &&
        ResolveSymbol(library, a.sphericalToCartesian, "mysofa_s2c") &&
        ResolveSymbol(library, a.lookup, "mysofa_lookup");
}

} // namespace

const MysofaApi* Mysofa()
{
    return LoadedLibraryApi<MysofaApi>(MysofaFileName, ResolveMysofa);
}
