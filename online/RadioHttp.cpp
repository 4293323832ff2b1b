#include "online/RadioHttp.h"

#include "core/NetworkFailureText.h"
#include "online/FeedFetch.h"
#include "platform/system/TextHelpers.h"

namespace {

RadioServices ActiveRadioServices; // written only before requests run (see the header)

bool IsUnreserved(wchar_t c)
{
    // These are the RFC 3986 unreserved characters, tested as ASCII ranges only, so letters
    // outside ASCII get percent-encoded.
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'-' || c == L'.'
        || c == L'_' || c == L'~';
}

HttpResponse GetWithAccept(const std::wstring& url, const std::string& extraHeader, const HttpLimits& limits)
{
    std::vector<std::string> headers{"Accept: */*"};
    if (!extraHeader.empty())
        headers.push_back(extraHeader);
    return HttpGet(WideToUtf8(url), std::move(headers), limits);
}

std::wstring BodyText(const HttpResponse& response)
{
    // An error response gives empty text, so an error page's body never reaches the parsers.
    return response.Ok() ? Utf8ToWide(response.body) : std::wstring();
}

} // namespace

const RadioServices& CurrentRadioServices()
{
    return ActiveRadioServices;
}

void SetRadioServices(RadioServices services)
{
    ActiveRadioServices = std::move(services);
}

std::wstring HttpGetText(const std::wstring& url, const std::string& extraHeader)
{
    // The limits are read from the current services value at the moment of each call.
    return HttpGetText(url, extraHeader, ActiveRadioServices.limits);
}

std::wstring HttpGetText(const std::wstring& url, const std::string& extraHeader, const HttpLimits& limits)
{
    return BodyText(GetWithAccept(url, extraHeader, limits));
}

std::wstring HttpGetText(const std::wstring& url, const std::string& extraHeader, std::wstring& noAnswer)
{
    const HttpResponse response = GetWithAccept(url, extraHeader, ActiveRadioServices.limits);
    noAnswer = NoAnswerReason(response);
    return BodyText(response);
}

std::wstring NoAnswerReason(const HttpResponse& response)
{
    // A non-zero status means some server answered, so the result is empty.
    if (response.status != 0 || response.error == HttpError::None)
        return {};
    // The fallback order is the shared failure text, then the system's text for transportCode,
    // then the transport's own error text.
    if (std::wstring reason = NetworkFailureText(response.failure); !reason.empty())
        return reason;
    const std::wstring reason = FormatInternetError(static_cast<std::uint32_t>(response.transportCode));
    return reason.empty() ? Utf8ToWide(response.errorText) : reason;
}

// "rock & roll" becomes "rock+%26+roll", and "é" becomes its two UTF-8 bytes, "%C3%A9".
std::wstring UrlEncodeQuery(const std::wstring& text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::wstring encoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (IsUnreserved(c)) {
            encoded += c;
        } else if (c == L' ') {
            encoded += L'+';
        } else {
            for (const unsigned char byte : WideToUtf8(std::wstring_view(&text[i], 1))) {
                encoded += L'%';
                // The high four bits, then the low four bits, each pick one uppercase hex digit.
                encoded += static_cast<wchar_t>(hex[byte >> 4]);
                encoded += static_cast<wchar_t>(hex[byte & 15]);
            }
        }
    }
    return encoded;
}
