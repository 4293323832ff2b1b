#include "platform/system/SecretLibrary.h"

#include "platform/system/RuntimeLibrary.h"

#include <optional>

namespace {

std::optional<SecretApi> LoadSecret()
{
    void* library = LoadSystemLibrary(SecretFileName);
    if (library == nullptr)
        return std::nullopt;
    SecretApi a;
    const bool complete = ResolveSymbol(library, a.passwordLookupSync, "secret_password_lookup_sync") &&
        ResolveSymbol(library, a.passwordStoreSync, "secret_password_store_sync") &&
        ResolveSymbol(library, a.passwordClearSync, "secret_password_clear_sync") &&
        ResolveSymbol(library, a.passwordFree, "secret_password_free");
    if (!complete)
        return std::nullopt;
    return a;
}

} // namespace

const SecretApi* Secret()
{
    static const std::optional<SecretApi> api = LoadSecret();
    return api ? &*api : nullptr;
}
