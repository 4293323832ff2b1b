#pragma once
// One GET of a podcast feed (or another small text answer), optionally with the user's
// credentials, and a record of what happened so that a failed load can be explained in a text
// window. Any thread (the dialogs fetch on workers); each call has its own connection.
#include "platform/net/HttpClient.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Filled in by one fetch and one parse; everything zero or empty at the start.
struct FeedFetchReport {
    std::uint32_t httpStatus = 0;   // 0 when no response arrived
    std::uint32_t networkError = 0; // the transport's code of the failed step; 0 when none failed
    std::wstring errorText;         // the scheme error, the text of networkError, or why the body was refused
    std::size_t bytesReceived = 0;
    std::int32_t itemTags = 0;          // set by the parse: items found in the feed
    std::int32_t episodesExtracted = 0; // set by the parse: episodes kept
    bool malformed = false;             // set by the parse: the XML has a fault, so items were read one by one
    std::int32_t damagedItems = 0;      // set by the parse: items the faults left unreadable
    std::wstring responsePreview;       // the first 400 bytes of the body decoded from UTF-8
    std::string contentType;            // of the answer, as the server sent it
};

// Feeds of thousands of episodes stay well under 20 MiB; more is not a feed.
HttpLimits FeedLimits();

// The raw body of a 2xx answer; empty on any failure, also for an error page (whose status, size
// and preview still go into the report). Credentials, when either is non-empty, are sent only in
// answer to the server's challenge, never to another host after a redirect, and never logged.
std::string HttpGetFeedBytes(const std::wstring& url, const std::wstring& userName, const std::wstring& password,
    FeedFetchReport* report);

// The body decoded from UTF-8, or an empty string on any failure.
std::wstring HttpGetFeed(const std::wstring& url, FeedFetchReport* report = nullptr);
std::wstring HttpGetFeedWithCredentials(const std::wstring& url, const std::wstring& userName,
    const std::wstring& password, FeedFetchReport* report = nullptr);

// The multi-line report (CR LF line ends, not translated) shown when a feed fails to load.
std::wstring FormatFeedFetchReport(const std::wstring& url, const FeedFetchReport& report);

// The message of a transport code without trailing line ends, spaces and full stops; empty for 0.
std::wstring FormatInternetError(std::uint32_t code);
