/*
 * Builds what every platform/net transfer shares. NewCurlEasy loads libcurl and makes a handle,
 * CurlHeaderList builds the header list, and SetCurlTransport and SetCurlSink set options on the
 * handle before the caller performs it. CurlHeaderList and both setters dereference Curl()
 * unchecked, so they rely on NewCurlEasy having succeeded first.
 */
#include "platform/net/CurlShared.h"

#include "platform/net/HttpClient.h"

CurlEasy NewCurlEasy(std::string& whyNot)
{
    const CurlApi* curl = Curl();
    if (curl == nullptr) {
        whyNot = CurlMissingText();
        return nullptr;
    }
    CurlEasy easy(curl->easyInit());
    if (!easy)
        whyNot = "Cannot start a network request";
    return easy;
}

CurlHeaders CurlHeaderList(const std::vector<std::string>& lines)
{
    // Every answer is fetched fresh, never from a cache between us and the server.
    const CurlApi& curl = *Curl();
    curl_slist* list = curl.slistAppend(nullptr, "Cache-Control: no-cache");
    list = curl.slistAppend(list, "Pragma: no-cache");
    for (const std::string& line : lines)
        list = curl.slistAppend(list, line.c_str());
    return CurlHeaders(list);
}

void SetCurlTransport(CURL* easy, const std::string& url, const CurlTransportOptions& options, curl_slist* headers)
{
    const auto setopt = Curl()->easySetopt;
    setopt(easy, CURLOPT_URL, url.c_str());
    setopt(easy, CURLOPT_PROTOCOLS_STR, options.protocols);
    setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, options.protocols);
    setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    setopt(easy, CURLOPT_MAXREDIRS, options.maxRedirects);
    setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (const std::string caFile = HttpCaFile(); !caFile.empty())
        setopt(easy, CURLOPT_CAINFO, caFile.c_str()); // libcurl keeps its own copy
    setopt(easy, CURLOPT_NOSIGNAL, 1L);
    setopt(easy, CURLOPT_CONNECTTIMEOUT, options.connectSeconds);
    // With the default options, a transfer moving under 1 byte per second for 20 seconds is ended.
    setopt(easy, CURLOPT_LOW_SPEED_TIME, options.lowSpeedSeconds);
    setopt(easy, CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedBytesPerSecond);
    setopt(easy, CURLOPT_TIMEOUT, options.totalSeconds);
    // The temporary string dies at the end of this statement; this works because libcurl copies
    // string options when they are set.
    setopt(easy, CURLOPT_USERAGENT, std::string(HttpUserAgent).c_str());
    // libcurl keeps only the pointer to this list, so the caller must keep the headers alive until
    // the transfer ends.
    setopt(easy, CURLOPT_HTTPHEADER, headers);
}

void SetCurlSink(CURL* easy, std::uint64_t maxBytes, CurlWriteCallback write, CurlProgressCallback progress,
    void* transfer)
{
    const auto setopt = Curl()->easySetopt;
    setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
    setopt(easy, CURLOPT_WRITEFUNCTION, write);
    setopt(easy, CURLOPT_WRITEDATA, transfer);
    setopt(easy, CURLOPT_XFERINFOFUNCTION, progress);
    setopt(easy, CURLOPT_XFERINFODATA, transfer);
    // Progress reporting must be switched on, or libcurl never calls the progress callback.
    setopt(easy, CURLOPT_NOPROGRESS, 0L);
}
