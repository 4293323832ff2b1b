/*
 * Fetches a feed with one HTTP GET under fixed limits and records what happened in a
 * FeedFetchReport. HttpGetFeedBytes checks the scheme, performs the request, then fills the report
 * either through RecordTransferFailure or through RecordBody. The wide-string wrappers only decode
 * those bytes from UTF-8. FormatFeedFetchReport turns a filled report into the CR LF text shown
 * when a load fails.
 */
#include "online/FeedFetch.h"

#include "platform/system/TextHelpers.h"

namespace {

constexpr std::size_t PreviewBytes = 400;

void RecordTransferFailure(FeedFetchReport& report, const HttpResponse& response, const HttpLimits& limits)
{
    if (response.error == HttpError::TooLarge) {
        // The shift gives whole MiB, rounded down: with FeedLimits' 20u << 20 this reads "20 MiB".
        report.errorText = L"The answer is larger than " + std::to_wstring(limits.maxBodyBytes >> 20) + L" MiB";
        return;
    }
    // Any other failure keeps the transport's code, and its text comes from FormatInternetError.
    report.networkError = static_cast<std::uint32_t>(response.transportCode);
    report.errorText = FormatInternetError(report.networkError);
}

void RecordBody(FeedFetchReport& report, const std::string& body)
{
    report.bytesReceived = body.size();
    // The preview is cut at 400 bytes, not characters, before it is decoded.
    report.responsePreview = Utf8ToWide(std::string_view(body).substr(0, PreviewBytes));
}

} // namespace

HttpLimits FeedLimits()
{
    HttpLimits limits;
    limits.connectSeconds = 15;
    limits.lowSpeedSeconds = 30;
    limits.totalSeconds = 120;
    // 20u << 20 is 20,971,520 bytes.
    limits.maxBodyBytes = 20u << 20;
    return limits;
}

std::string HttpGetFeedBytes(const std::wstring& url, const std::wstring& userName, const std::wstring& password,
    FeedFetchReport* report)
{
    FeedFetchReport scratch;
    // The report is optional: when it is null, scratch takes the writes, so the code below needs
    // no null checks.
    FeedFetchReport& out = report != nullptr ? *report : scratch;
    HttpRequest request;
    request.url = WideToUtf8(url);
    if (!IsHttpUrl(request.url)) {
        out.errorText = L"Unsupported URL scheme (expected http:// or https://)";
        return {};
    }
    request.limits = FeedLimits();
    request.userName = WideToUtf8(userName);
    request.password = WideToUtf8(password);
    HttpResponse response = HttpPerform(request);
    // The status is stored before the error check, so a failed transfer still reports whatever
    // status HttpPerform returned.
    out.httpStatus = static_cast<std::uint32_t>(response.status);
    if (response.error != HttpError::None) {
        RecordTransferFailure(out, response, request.limits);
        return {};
    }
    RecordBody(out, response.body);
    out.contentType = response.contentType;
    // An error page is no feed: its status and preview explain the failure instead.
    return response.Ok() ? std::move(response.body) : std::string();
}

std::wstring HttpGetFeed(const std::wstring& url, FeedFetchReport* report)
{
    return Utf8ToWide(HttpGetFeedBytes(url, {}, {}, report));
}

std::wstring HttpGetFeedWithCredentials(const std::wstring& url, const std::wstring& userName,
    const std::wstring& password, FeedFetchReport* report)
{
    return Utf8ToWide(HttpGetFeedBytes(url, userName, password, report));
}

std::wstring FormatFeedFetchReport(const std::wstring& url, const FeedFetchReport& report)
{
    // Credentials written into the URL are masked before the URL is shown.
    std::wstring text = L"Feed URL:\r\n" + Utf8ToWide(MaskUrlCredentials(WideToUtf8(url))) + L"\r\n\r\n";
    text += L"HTTP status: "
        + (report.httpStatus != 0 ? std::to_wstring(report.httpStatus) : std::wstring(L"(not reached)")) + L"\r\n";
    if (report.networkError != 0) {
        text += L"Network error: " + std::to_wstring(report.networkError);
        if (!report.errorText.empty())
            text += L" - " + report.errorText;
        text += L"\r\n";
    } else if (!report.errorText.empty()) {
        text += L"Error: " + report.errorText + L"\r\n";
    }
    text += L"Bytes received: " + std::to_wstring(report.bytesReceived) + L"\r\n";
    text += L"<item> tags in XML: " + std::to_wstring(report.itemTags) + L"\r\n";
    text += L"Episodes extracted (had audio URL + title): " + std::to_wstring(report.episodesExtracted) + L"\r\n";
    if (!report.responsePreview.empty())
        text += L"\r\nResponse preview (first 400 chars):\r\n" + report.responsePreview;
    return text;
}

std::wstring FormatInternetError(std::uint32_t code)
{
    if (code == 0)
        return {};
    std::string message = HttpTransportMessage(static_cast<int>(code));
    // Trims trailing CR, LF, spaces and full stops: "Timeout was reached.\r\n" becomes "Timeout
    // was reached". When the message holds only such characters, end is npos and everything is
    // erased.
    const std::size_t end = message.find_last_not_of("\r\n .");
    message.erase(end == std::string::npos ? 0 : end + 1);
    return Utf8ToWide(message);
}
