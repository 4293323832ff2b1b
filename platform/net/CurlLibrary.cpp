/*
 * Loads libcurl through LoadedLibraryApi, fills CurlApi with its entry points and starts the
 * library once every entry point is found; CurlMissingText words the failure for callers.
 */
#include "platform/net/CurlLibrary.h"

#include "platform/system/RuntimeLibrary.h"

namespace {

bool ResolveCurl(void* library, CurlApi& a)
{
    // The && chain stops at the first missing symbol, and curl_global_init runs only when all nine
    // resolved; a failed start also returns false.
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
    return complete && a.globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

} // namespace

const CurlApi* Curl()
{
    return LoadedLibraryApi<CurlApi>(CurlFileName, ResolveCurl);
}

std::string CurlMissingText()
{
    return std::string("Cannot make network requests: libcurl (") + CurlFileName + ") could not be loaded";
}
