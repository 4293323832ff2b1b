#pragma once
// The program's one HTTP client. Only http and https reach the network, also through redirects;
// TLS peers are verified; every request has a connect time-out, a low-speed abort, a total
// time-out and a cap on the body, so a server that stalls or a stream served where a small answer
// was expected cannot hold the caller for ever. Safe on any thread; each call has its own
// connection and shares nothing with other calls.
#include "platform/net/NetworkFailure.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct HttpLimits {
    long connectSeconds = 10;
    long lowSpeedSeconds = 20;          // abort when under lowSpeedBytes a second for this long
    long lowSpeedBytesPerSecond = 1;
    long totalSeconds = 60;
    std::size_t maxBodyBytes = 8u << 20;
    long maxRedirects = 10;
};

struct HttpRequest {
    std::string url;
    std::string method = "GET";          // "GET" or "POST"
    std::vector<std::string> headers;    // whole lines without their line end, "Accept: */*"
    std::string body;                    // sent with POST
    HttpLimits limits;
    // Set by another thread to end the request early; it then fails with HttpError::Aborted.
    const std::atomic<bool>* abort = nullptr;
    // Refuse plain http on the first request and on every redirect (answers that vouch for
    // downloaded code, such as release records and digest lists).
    bool httpsOnly = false;
    // When set, the body is handed to it piece by piece as it arrives, with the status and the
    // Content-Type (empty when none was sent) of the answer it belongs to, and not kept in the
    // response; the cap on the body still applies. Returning false ends the transfer with
    // HttpError::Aborted. Runs on the caller's thread.
    std::function<bool(long status, std::string_view contentType, std::string_view bytes)> bodySink;
    // When either is non-empty they are sent only in answer to the server's challenge (the method
    // negotiated), and never to another host after a redirect.
    std::string userName;
    std::string password;
};

enum class HttpError { None, BadUrl, Connect, Timeout, TooLarge, Aborted, Tls, Transfer };

struct HttpResponse {
    long status = 0;           // of the last response; 0 when none arrived
    std::string body;          // empty unless the transfer completed
    HttpError error = HttpError::None;
    std::string errorText;     // English, with credentials in URLs masked
    int transportCode = 0;     // the transport library's code of a failed transfer; 0 when none failed
    NetworkFailure failure = NetworkFailure::Other; // why no server answered, when that is why it failed
    std::string contentType;   // the last response's Content-Type as sent; empty when it named none
    bool Ok() const { return error == HttpError::None && status >= 200 && status < 300; }
};

// The agent every request names.
inline constexpr std::string_view HttpUserAgent = "Larkspindle/1.0";

// Runs the request to its end. The response's error says why it failed; a completed transfer
// has HttpError::None whatever its status.
HttpResponse HttpPerform(const HttpRequest& request);
// Every request the calling thread makes from now on also ends early, with HttpError::Aborted, once
// *flag is set (besides its own abort flag); null removes it. For a worker whose requests are
// made deep in code that takes no flag of its own; the flag must outlive the thread's requests.
void SetThreadHttpAbort(const std::atomic<bool>* flag);
HttpResponse HttpGet(const std::string& url, std::vector<std::string> headers = {}, const HttpLimits& limits = {});
// HttpGet over https alone, on every hop.
HttpResponse HttpsGet(const std::string& url, std::vector<std::string> headers = {}, const HttpLimits& limits = {},
                      const std::atomic<bool>* abort = nullptr);

// The environment variable that names a PEM file of the certificate authorities TLS peers are
// checked against in place of the system's; verification itself is never switched off. Tests
// point it at the certificate of their own local HTTPS server.
inline constexpr const char* HttpCaFileVariable = "LARKSPINDLE_CA_FILE";
// Its value, or empty when unset (the system's authorities).
std::string HttpCaFile();

// The transport library's English message for a transportCode.
std::string HttpTransportMessage(int code);

// True for "http://" and "https://" addresses (scheme letters in any case).
bool IsHttpUrl(std::string_view url);
// True for "https://" addresses alone.
bool IsHttpsUrl(std::string_view url);

// The URL with the user name and password of its authority replaced by "***", for messages.
std::string MaskUrlCredentials(std::string_view url);
