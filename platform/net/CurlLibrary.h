#pragma once
// libcurl, loaded at the first network request rather than at start: the first request comes
// seconds after the window shows, or never, and the library brings a long train of its own.
#include <curl/curl.h>

#include <string>

// The library's file, found where the dynamic linker finds the program's own libraries.
inline constexpr const char* CurlFileName = "libcurl.so.4";

// The entry points platform/net calls, by the names libcurl exports them under.
struct CurlApi {
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFreeAll = nullptr;
};

// Loaded and started at the first call, from any thread, and kept; null when the library is
// missing or lacks one of the entry points (the reason goes to standard error).
const CurlApi* Curl();

// What a request that could not be made for want of the library says.
std::string CurlMissingText();
