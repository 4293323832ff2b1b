/*
 * Keeps one set of directory services, read by every search, builds the search address from it and
 * runs one GET whose JSON answer becomes the results; SetPodcastServices replaces the whole set
 * for later searches.
 */
#include "online/PodcastSearch.h"

#include "online/RadioHttp.h"
#include "platform/system/TextHelpers.h"

namespace {

PodcastServices ActivePodcastServices;

} // namespace

const PodcastServices& CurrentPodcastServices()
{
    return ActivePodcastServices;
}

void SetPodcastServices(PodcastServices services)
{
    ActivePodcastServices = std::move(services);
}

std::string PodcastSearchUrl(const std::wstring& text)
{
    return ActivePodcastServices.directory + "/search?term=" + WideToUtf8(UrlEncodeQuery(text)) + "&media=podcast&limit=25";
}

bool SearchITunesPodcasts(const std::wstring& text, std::vector<PodcastSearchResult>& results, std::wstring* unreachable)
{
    results.clear();
    const HttpResponse answer = HttpGet(PodcastSearchUrl(text), {"Accept: application/json"}, ActivePodcastServices.limits);
    // Written before the status check, so a failed request still reports why.
    if (unreachable != nullptr)
        *unreachable = NoAnswerReason(answer);
    if (!answer.Ok())
        return false;
    results = ReadPodcastSearchAnswer(answer.body);
    return !results.empty();
}
