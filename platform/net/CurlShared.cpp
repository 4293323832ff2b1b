#include "platform/net/CurlShared.h"

#include "platform/net/HttpClient.h"

#include <mutex>

CurlEasy NewCurlEasy()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return CurlEasy(curl_easy_init());
}

CurlHeaders CurlHeaderList(const std::vector<std::string>& lines)
{
    // Every answer is fetched fresh, never from a cache between us and the server.
    curl_slist* list = curl_slist_append(nullptr, "Cache-Control: no-cache");
    list = curl_slist_append(list, "Pragma: no-cache");
    for (const std::string& line : lines)
        list = curl_slist_append(list, line.c_str());
    return CurlHeaders(list);
}

void SetCurlTransport(CURL* easy, const std::string& url, const CurlTransportOptions& options, curl_slist* headers)
{
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, options.protocols);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, options.protocols);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, options.maxRedirects);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (const std::string caFile = HttpCaFile(); !caFile.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str()); // libcurl keeps its own copy
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, options.connectSeconds);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, options.lowSpeedSeconds);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedBytesPerSecond);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, options.totalSeconds);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, std::string(HttpUserAgent).c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
}
