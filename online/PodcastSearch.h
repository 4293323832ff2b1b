#pragma once
// The podcast directory search: one request to the directory's search endpoint, its answer read
// into results. The query text is encoded by UrlEncodeQuery (online/RadioHttp.h).
#include "online/PodcastSearchAnswer.h"
#include "platform/net/HttpClient.h"

#include <string>
#include <vector>

// The directory's scheme://host[:port]; tests point it at a server on 127.0.0.1.
struct PodcastServices {
    std::string directory = "https://itunes.apple.com";
    HttpLimits limits = DefaultLimits();

    // The search gives up after 30 s; an answer lists at most 25 podcasts.
    static HttpLimits DefaultLimits()
    {
        HttpLimits limits;
        limits.lowSpeedSeconds = 15;
        limits.totalSeconds = 30;
        limits.maxBodyBytes = 4u << 20;
        return limits;
    }
};

// Set before a search runs (at start, or by a test). User-interface thread.
const PodcastServices& CurrentPodcastServices();
void SetPodcastServices(PodcastServices services);

// The search address for the text: "/search?term=...&media=podcast&limit=25".
std::string PodcastSearchUrl(const std::wstring& text);

// Empties the results, then fills them from the directory's answer; true when at least one was
// found. A failed request, an error status or an answer without results gives false; unreachable,
// when given, becomes why no answer came (NoAnswerReason, online/RadioHttp.h), empty when one did.
bool SearchITunesPodcasts(const std::wstring& text, std::vector<PodcastSearchResult>& results,
    std::wstring* unreachable = nullptr);
