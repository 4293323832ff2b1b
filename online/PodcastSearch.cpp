#include "online/PodcastSearch.h"

#include "online/RadioHttp.h"
#include "platform/system/TextHelpers.h"

namespace {

PodcastServices Services;

} // namespace

const PodcastServices& CurrentPodcastServices()
{
    return Services;
}

void SetPodcastServices(PodcastServices services)
{
    Services = std::move(services);
}

std::string PodcastSearchUrl(const std::wstring& text)
{
    return Services.directory + "/search?term=" + WideToUtf8(UrlEncodeQuery(text)) + "&media=podcast&limit=25";
}

bool SearchITunesPodcasts(const std::wstring& text, std::vector<PodcastSearchResult>& results)
{
    results.clear();
    const HttpResponse answer = HttpGet(PodcastSearchUrl(text), {"Accept: application/json"}, Services.limits);
    if (!answer.Ok())
        return false;
    results = ReadPodcastSearchAnswer(answer.body);
    return !results.empty();
}
