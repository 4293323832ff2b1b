/*
 * Fills the libsecret entry-point table once through LoadedLibraryApi. The && chain stops at the
 * first missing symbol, which RequiredSymbol reports, and the whole table then counts as absent.
 */
#include "platform/system/SecretLibrary.h"

#include "platform/system/RuntimeLibrary.h"

namespace {

bool ResolveSecret(void* library, SecretApi& a)
{
    return ResolveSymbol(library, a.passwordLookupSync, "secret_password_lookup_sync") &&
        ResolveSymbol(library, a.passwordStoreSync, "secret_password_store_sync") &&
        ResolveSymbol(library, a.passwordClearSync, "secret_password_clear_sync") &&
        ResolveSymbol(library, a.passwordFree, "secret_password_free");
}

} // namespace

const SecretApi* Secret()
{
    return LoadedLibraryApi<SecretApi>(SecretFileName, ResolveSecret);
}
