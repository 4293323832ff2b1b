#include "platform/phonon/MysofaLibrary.h"

#include "platform/system/RuntimeLibrary.h"

#include <optional>

namespace {

std::optional<MysofaApi> LoadMysofa()
{
    void* library = LoadSystemLibrary(MysofaFileName);
    if (library == nullptr)
        return std::nullopt;
    MysofaApi a;
    const bool complete = ResolveSymbol(library, a.open, "mysofa_open") &&
        ResolveSymbol(library, a.close, "mysofa_close") &&
        ResolveSymbol(library, a.sphericalToCartesian, "mysofa_s2c") &&
        ResolveSymbol(library, a.lookup, "mysofa_lookup");
    if (!complete)
        return std::nullopt;
    return a;
}

} // namespace

const MysofaApi* Mysofa()
{
    static const std::optional<MysofaApi> api = LoadMysofa();
    return api ? &*api : nullptr;
}
