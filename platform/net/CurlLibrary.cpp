#include "platform/net/CurlLibrary.h"

#include "platform/system/RuntimeLibrary.h"

#include <optional>

namespace {

std::optional<CurlApi> LoadCurl()
{
    void* library = LoadSystemLibrary(CurlFileName);
    if (library == nullptr)
        return std::nullopt;
    CurlApi a;
    const bool complete = ResolveSymbol(library, a.globalInit, "curl_global_init") &&
        ResolveSymbol(library, a.easyInit, "curl_easy_init") &&
        ResolveSymbol(library, a.easyCleanup, "curl_easy_cleanup") &&
        ResolveSymbol(library, a.easySetopt, "curl_easy_setopt") &&
        ResolveSymbol(library, a.easyGetinfo, "curl_easy_getinfo") &&
        ResolveSymbol(library, a.easyPerform, "curl_easy_perform") &&
        ResolveSymbol(library, a.easyStrerror, "curl_easy_strerror") &&
        ResolveSymbol(library, a.slistAppend, "curl_slist_append") &&
        ResolveSymbol(library, a.slistFreeAll, "curl_slist_free_all");
    // The one start libcurl needs before any handle is made.
    if (!complete || a.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        return std::nullopt;
    return a;
}

} // namespace

const CurlApi* Curl()
{
    static const std::optional<CurlApi> api = LoadCurl();
    return api ? &*api : nullptr;
}

std::string CurlMissingText()
{
    return std::string("Cannot make network requests: libcurl (") + CurlFileName + ") could not be loaded";
}
