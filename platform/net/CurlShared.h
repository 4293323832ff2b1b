#pragma once
// What every libcurl transfer of platform/net sets up the same way: owners for easy handles and
// header lists, and the options that fix protocols, trust and limits.
#include "platform/net/CurlLibrary.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct CurlEasyFree {
    void operator()(CURL* easy) const { Curl()->easyCleanup(easy); }
};
struct CurlSlistFree {
    void operator()(curl_slist* list) const { Curl()->slistFreeAll(list); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyFree>;
using CurlHeaders = std::unique_ptr<curl_slist, CurlSlistFree>;

// A fresh easy handle, with the library loaded first; null when libcurl is missing or cannot make
// one, with why in whyNot.
CurlEasy NewCurlEasy(std::string& whyNot);

// The no-cache lines every request sends, then the caller's own lines. Only once a handle was made.
CurlHeaders CurlHeaderList(const std::vector<std::string>& lines);

struct CurlTransportOptions {
    const char* protocols = "http,https"; // for the first request and every redirect
    long maxRedirects = 10;
    long connectSeconds = 10;
    long lowSpeedSeconds = 20;
    long lowSpeedBytesPerSecond = 1;
    long totalSeconds = 60;
};

// The options for limits of either kind the callers take (HttpLimits, DownloadLimits).
template <typename Limits>
CurlTransportOptions TransportFor(const Limits& limits, const char* protocols)
{
    CurlTransportOptions options;
    options.protocols = protocols;
    options.maxRedirects = limits.maxRedirects;
    options.connectSeconds = limits.connectSeconds;
    options.lowSpeedSeconds = limits.lowSpeedSeconds;
    options.lowSpeedBytesPerSecond = limits.lowSpeedBytesPerSecond;
    options.totalSeconds = limits.totalSeconds;
    return options;
}

// URL, protocols, redirects, verified TLS (against the CA file of HttpCaFile when one is set),
// time-outs, agent and headers. Callbacks are the caller's.
void SetCurlTransport(CURL* easy, const std::string& url, const CurlTransportOptions& options, curl_slist* headers);

using CurlWriteCallback = std::size_t (*)(char* data, std::size_t size, std::size_t count, void* user);
using CurlProgressCallback = int (*)(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

// Where the body goes, at most maxBytes of it, and the progress callback that may end the
// transfer; both callbacks get `transfer`.
void SetCurlSink(CURL* easy, std::uint64_t maxBytes, CurlWriteCallback write, CurlProgressCallback progress,
    void* transfer);
