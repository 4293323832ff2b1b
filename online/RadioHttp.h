#pragma once
// What the radio features share to reach the directories and the stations: the services'
// addresses and request limits, one GET returning the body as text, and query encoding.
#include "platform/net/HttpClient.h"

#include <string>

// Each directory's scheme://host[:port]; tests point them at servers on 127.0.0.1.
struct RadioServices {
    std::string radioBrowser = "https://all.api.radio-browser.info";
    std::string tuneIn = "http://opml.radiotime.com";
    std::string iHeartRadio = "https://api.iheart.com";
    HttpLimits limits = DefaultRadioLimits();

    // Answers and playlists are small: a body past 2 MB is a stream served where a playlist was
    // expected. A search that has not ended after 30 s will not.
    static HttpLimits DefaultRadioLimits()
    {
        HttpLimits limits;
        limits.connectSeconds = 10;
        limits.lowSpeedSeconds = 15;
        limits.totalSeconds = 30;
        limits.maxBodyBytes = 2u << 20;
        return limits;
    }
};

// Set before any radio request runs (at start, or by a test); read from any thread after.
const RadioServices& CurrentRadioServices();
void SetRadioServices(RadioServices services);

// GET with "Accept: */*" and the extra header line when given ("Accept: application/json").
// The body of a 2xx answer decoded from UTF-8 (up to its first zero byte); empty for every
// failure, including an error page.
std::wstring HttpGetText(const std::wstring& url, const std::string& extraHeader = {});
// The same with limits of the caller's own (a thread that may outlive the services' setting).
std::wstring HttpGetText(const std::wstring& url, const std::string& extraHeader, const HttpLimits& limits);
// The same with the services' limits; noAnswer becomes NoAnswerReason of the response.
std::wstring HttpGetText(const std::wstring& url, const std::string& extraHeader, std::wstring& noAnswer);

// Why no answer came at all: the common reasons (no network, name not found, refused, timed out)
// in the listener's language, any other as the transport says it; empty when the server
// answered, whatever it answered. A search that met no server says so and not that nothing
// matched.
std::wstring NoAnswerReason(const HttpResponse& response);

// Letters, digits and "-._~" stay, a space becomes '+', everything else is %XX of its UTF-8.
std::wstring UrlEncodeQuery(const std::wstring& text);
