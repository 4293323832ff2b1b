/*
 * Performs one HTTP or HTTPS request on the calling thread with libcurl. HttpPerform checks the
 * scheme, makes a handle and gives a RequestTransfer on its stack to AppendBody and CheckAbort.
 * Those callbacks collect the body or pass it to the caller's sink, enforce the size limit and
 * watch two abort flags: the request's own and the one SetThreadHttpAbort sets per thread.
 * Afterwards ErrorKind, FailureOf and ErrorText turn libcurl's result and the transfer's flags
 * into the response's error fields, with credentials masked in URLs.
 */
#include "platform/net/HttpClient.h"

#include "platform/net/CurlShared.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {

// Each thread's flag is copied into the transfer when HttpPerform starts, so setting a new one
// affects only later requests on that thread.
thread_local const std::atomic<bool>* ThreadAbort = nullptr;

// What the callbacks of one transfer share; owned by HttpPerform's frame.
struct RequestTransfer {
    CURL* easy = nullptr;
    std::string body;
    std::size_t received = 0;
    // received never exceeds maxBody, because AppendBody refuses a chunk before counting it.
    std::size_t maxBody = 0;
    bool tooLarge = false;
    bool sinkRefused = false;
    const std::atomic<bool>* abort = nullptr;
    const std::atomic<bool>* threadAbort = nullptr;
    // Null when the request has no sink; chunks then go into body.
    const std::function<bool(long, std::string_view, std::string_view)>* sink = nullptr;
};

std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* transfer = static_cast<RequestTransfer*>(user);
    const std::size_t bytes = size * count;
    // Written as a subtraction so received plus bytes cannot overflow: with maxBody 1000 and
    // received 900, a 200-byte chunk exceeds the remaining 100 and is refused.
    if (bytes > transfer->maxBody - transfer->received) {
        transfer->tooLarge = true;
        return 0; // ends the transfer with a write error
    }
    transfer->received += bytes;
    if (transfer->sink == nullptr) {
        transfer->body.append(data, bytes);
        return bytes;
    }
    long status = 0;
    // Status and type are queried for each chunk; a missing type reaches the sink as an empty
    // string.
    Curl()->easyGetinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
    const char* type = nullptr;
    if (Curl()->easyGetinfo(transfer->easy, CURLINFO_CONTENT_TYPE, &type) != CURLE_OK || type == nullptr)
        type = "";
    if (!(*transfer->sink)(status, type, std::string_view(data, bytes))) {
        transfer->sinkRefused = true;
        // Returning short makes libcurl end the transfer, and sinkRefused lets ErrorKind report
        // that as Aborted.
        return 0;
    }
    return bytes;
}

int CheckAbort(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* transfer = static_cast<RequestTransfer*>(user);
    const bool aborted = (transfer->abort != nullptr && transfer->abort->load())
        || (transfer->threadAbort != nullptr && transfer->threadAbort->load());
    return aborted ? 1 : 0;
}

void SetRequestOptions(CURL* easy, const HttpRequest& request, RequestTransfer& transfer, curl_slist* headers)
{
    const HttpLimits& limits = request.limits;
    const auto setopt = Curl()->easySetopt;
    // httpsOnly also narrows the protocols allowed for every redirect, not only the scheme check
    // in HttpPerform.
    SetCurlTransport(easy, request.url, TransportFor(limits, request.httpsOnly ? "https" : "http,https"), headers);
    SetCurlSink(easy, limits.maxBodyBytes, AppendBody, CheckAbort, &transfer);
    if (!request.userName.empty() || !request.password.empty()) {
        setopt(easy, CURLOPT_USERNAME, request.userName.c_str());
        setopt(easy, CURLOPT_PASSWORD, request.password.c_str());
        // More than one method allowed makes libcurl ask first and answer the challenge.
        setopt(easy, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
    }
    // Only "POST" changes the method; any other value leaves libcurl's default GET.
    if (request.method == "POST") {
        setopt(easy, CURLOPT_POST, 1L);
        // libcurl does not copy POSTFIELDS, so request.body must stay unchanged until the transfer
        // ends. The explicit size lets the body hold null characters.
        setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
        setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
}

HttpError ErrorKind(CURLcode code, const RequestTransfer& transfer)
{
    // The transfer's flags are checked first because both refusals in AppendBody end as a write
    // error, which the switch would report as Transfer.
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        return HttpError::TooLarge;
    if (transfer.sinkRefused)
        return HttpError::Aborted;
    switch (code) {
    case CURLE_OK: return HttpError::None;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: return HttpError::BadUrl;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT: return HttpError::Connect;
    case CURLE_OPERATION_TIMEDOUT: return HttpError::Timeout;
    case CURLE_ABORTED_BY_CALLBACK: return HttpError::Aborted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE: return HttpError::Tls;
    default: return HttpError::Transfer;
    }
}

NetworkFailure ConnectFailure(long osError)
{
    switch (osError) {
    case ECONNREFUSED: return NetworkFailure::Refused;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN: return NetworkFailure::NoNetwork;
    case ETIMEDOUT: return NetworkFailure::TimedOut;
    default: return NetworkFailure::Other;
    }
}

// The transport says only that the name did not resolve: the resolver, asked again, tells a name
// that exists nowhere from one it could not look up (of the last hop, after redirects).
NetworkFailure FailureOf(CURLcode code, CURL* easy, const std::string& url)
{
    const char* last = nullptr;
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        if (Curl()->easyGetinfo(easy, CURLINFO_EFFECTIVE_URL, &last) != CURLE_OK || last == nullptr)
            last = url.c_str();
        return HostLookupFailure(last);
    case CURLE_OPERATION_TIMEDOUT: return NetworkFailure::TimedOut;
    case CURLE_COULDNT_CONNECT: {
        long osError = 0;
        // If the errno cannot be read, osError stays 0 and maps to Other.
        Curl()->easyGetinfo(easy, CURLINFO_OS_ERRNO, &osError);
        return ConnectFailure(osError);
    }
    default: return NetworkFailure::Other;
    }
}

std::string ErrorText(HttpError error, CURLcode code, const std::string& url)
{
    if (error == HttpError::TooLarge)
        return "The answer from " + MaskUrlCredentials(url) + " is too large";
    // Masking keeps any credentials in the URL out of the message.
    return std::string(Curl()->easyStrerror(code)) + " (" + MaskUrlCredentials(url) + ")";
}

bool StartsWithLowerCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != prefix[i])
            return false;
    }
    return true;
}

} // namespace

HttpResponse HttpPerform(const HttpRequest& request)
{
    HttpResponse response;
    // The scheme is checked before libcurl is loaded, so a bad address fails without loading the
    // library.
    if (!IsHttpUrl(request.url) || (request.httpsOnly && !IsHttpsUrl(request.url))) {
        response.error = HttpError::BadUrl;
        response.errorText = std::string(request.httpsOnly ? "Only https addresses" : "Only http and https addresses")
            + " can be fetched (" + MaskUrlCredentials(request.url) + ")";
        return response;
    }
    std::string whyNot;
    const CurlEasy easy = NewCurlEasy(whyNot);
    if (!easy) {
        response.error = HttpError::Transfer;
        response.errorText = whyNot + " (" + MaskUrlCredentials(request.url) + ")";
        return response;
    }
    RequestTransfer transfer;
    transfer.easy = easy.get();
    transfer.sink = request.bodySink ? &request.bodySink : nullptr;
    transfer.maxBody = request.limits.maxBodyBytes;
    transfer.abort = request.abort;
    transfer.threadAbort = ThreadAbort;
    const CurlHeaders headers = CurlHeaderList(request.headers);
    SetRequestOptions(easy.get(), request, transfer, headers.get());
    const CurlApi& curl = *Curl();
    const CURLcode code = curl.easyPerform(easy.get());
    // libcurl reports 0 when no response code was received.
    curl.easyGetinfo(easy.get(), CURLINFO_RESPONSE_CODE, &response.status);
    const char* contentType = nullptr;
    if (curl.easyGetinfo(easy.get(), CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType != nullptr)
        response.contentType = contentType;
    response.error = ErrorKind(code, transfer);
    response.transportCode = static_cast<int>(code);
    // Only a transfer without error hands over the body; on any error the part collected is
    // dropped.
    if (response.error == HttpError::None) {
        response.body = std::move(transfer.body);
    } else {
        response.errorText = ErrorText(response.error, code, request.url);
        response.failure = FailureOf(code, easy.get(), request.url);
    }
    return response;
}

void SetThreadHttpAbort(const std::atomic<bool>* flag)
{
    ThreadAbort = flag;
}

HttpResponse HttpGet(const std::string& url, std::vector<std::string> headers, const HttpLimits& limits)
{
    HttpRequest request;
    request.url = url;
    request.headers = std::move(headers);
    request.limits = limits;
    return HttpPerform(request);
}

HttpResponse HttpsGet(const std::string& url, std::vector<std::string> headers, const HttpLimits& limits,
                      const std::atomic<bool>* abort)
{
    HttpRequest request;
    request.url = url;
    request.headers = std::move(headers);
    request.limits = limits;
    request.abort = abort;
    // Unlike HttpGet, this wrapper refuses plain http and takes an abort flag.
    request.httpsOnly = true;
    return HttpPerform(request);
}

std::string HttpCaFile()
{
    const char* value = std::getenv(HttpCaFileVariable);
    return value == nullptr ? std::string() : std::string(value);
}

bool IsHttpsUrl(std::string_view url)
{
    return StartsWithLowerCase(url, "https://");
}

std::string HttpTransportMessage(int code)
{
    const CurlApi* curl = Curl();
    // Without libcurl, no text for the code can be looked up, so the missing-library text is
    // returned instead.
    return curl != nullptr ? curl->easyStrerror(static_cast<CURLcode>(code)) : CurlMissingText();
}

bool IsHttpUrl(std::string_view url)
{
    return StartsWithLowerCase(url, "http://") || StartsWithLowerCase(url, "https://");
}

std::string MaskUrlCredentials(std::string_view url)
{
    const std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos)
        return std::string(url);
    const std::size_t start = scheme + 3;
    const std::size_t end = std::min(url.find_first_of("/?#", start), url.size());
    const std::size_t at = url.substr(start, end - start).rfind('@');
    if (at == std::string_view::npos)
        return std::string(url);
    return std::string(url.substr(0, start)) + "***" + std::string(url.substr(start + at));
}
