/*
 * Holds the search dialog's results, query and page token in file-level state, and reads what the
 * user typed as a search, a playlist or a single video. A search asks the data API first through
 * HttpGetText and ReadVideoApiPage. A first page the API cannot give falls back to yt-dlp; later
 * pages come only from the API's token. ShowVideoPage replaces the results and token and
 * AppendVideoPage adds to them, so NextVideoPageQuery always builds on whichever of the two ran
 * last.
 */
#include "online/VideoSearch.h"

#include "core/AppSettings.h"
#include "online/RadioHttp.h"
#include "online/YtdlpRunner.h"
#include "platform/system/TextHelpers.h"

namespace {

// How the site's links name it.
constexpr const wchar_t* VideoSiteDomain = L"youtube.com";
constexpr const wchar_t* VideoShortLinkDomain = L"youtu.be";

// The dialog's state, for the whole run; user-interface thread.
std::vector<VideoSearchResult> VideoSearchResults;
std::wstring VideoSearchQuery;
std::wstring VideoSearchPageToken;

// The text after the marker up to the first of the stop characters.
std::wstring TextAfter(const std::wstring& url, std::size_t markerEnd, const wchar_t* stops)
{
    // With no stop character the text runs to the end; for "list=PL1&x" with markerEnd 5, '&' is
    // at 8, giving substr(5, 3) = "PL1".
    const std::size_t end = url.find_first_of(stops, markerEnd);
    return url.substr(markerEnd, end == std::wstring::npos ? std::wstring::npos : end - markerEnd);
}

// Only the marker's first occurrence counts, and markerEnd is left untouched when it is absent.
bool FindAfter(const std::wstring& url, const std::wstring& marker, std::size_t& markerEnd)
{
    const std::size_t at = url.find(marker);
    if (at == std::wstring::npos)
        return false;
    markerEnd = at + marker.size();
    return true;
}

std::wstring ApiSearchAddress(const VideoQuery& query)
{
    std::wstring address = Utf8ToWide(CurrentVideoSiteServices().dataApi) +
        L"/youtube/v3/search?part=snippet&type=video&maxResults=25&q=" + UrlEncode(query.text) + L"&key="
        + UrlEncode(query.apiKey);
    if (!query.pageToken.empty())
        address += L"&pageToken=" + UrlEncode(query.pageToken);
    return address;
}

} // namespace

void ClearVideoSearch()
{
    VideoSearchResults.clear();
    VideoSearchPageToken.clear();
    VideoSearchQuery.clear();
}

bool ParseVideoUrl(const std::wstring& url, std::wstring& id, bool& isPlaylist, bool& isChannel)
{
    id.clear();
    isPlaylist = isChannel = false;
    std::size_t after = 0;
    // "list=" is tried before "v=", so "watch?v=a&list=b" is read as the playlist "b", not the
    // video "a".
    if (FindAfter(url, L"list=", after)) {
        isPlaylist = true;
        id = TextAfter(url, after, L"&# ");
    } else if (FindAfter(url, L"/channel/", after) || FindAfter(url, L"/@", after)) {
        isChannel = true;
        id = TextAfter(url, after, L"/?# ");
    } else if (FindAfter(url, L"v=", after)) {
        id = TextAfter(url, after, L"&# ");
    } else if (FindAfter(url, std::wstring(VideoShortLinkDomain) + L"/", after)) {
        id = TextAfter(url, after, L"?# ");
    } else {
        return false;
    }
    // A marker with nothing after it, as in "v=&", gives false even though the flags may already
    // be set.
    return !id.empty();
}

// Every '+' of the query form stands for a space, since a '+' of the text is itself escaped.
std::wstring UrlEncode(const std::wstring& text)
{
    std::wstring encoded;
    for (const wchar_t c : UrlEncodeQuery(text))
        encoded += c == L'+' ? std::wstring(L"%20") : std::wstring(1, c);
    return encoded;
}

VideoPage SearchVideosApi(const VideoQuery& query)
{
    VideoPage found;
    // Without a key no request is made, which sends YouTubeSearch straight to yt-dlp.
    if (query.apiKey.empty())
        return found;
    const std::wstring body = HttpGetText(ApiSearchAddress(query), "", CurrentVideoSiteServices().apiLimits);
    // An empty body counts as a failed request.
    if (body.empty())
        return found;
    VideoApiPage page = ReadVideoApiPage(WideToUtf8(body));
    found.nextPageToken = std::move(page.nextPageToken);
    found.results = std::move(page.results);
    // A page that has a token but no usable entries still counts as not found.
    found.found = !found.results.empty();
    return found;
}

VideoPage YouTubeSearch(const VideoQuery& query)
{
    // On failure a fresh page is built, so no token from a failed API answer is kept.
    if (VideoPage page = SearchVideosApi(query); page.found)
        return page;
    VideoPage page;
    // yt-dlp gives no page token, so it serves only the first page; a Load More the API cannot
    // answer ends not found and empty.
    if (query.pageToken.empty() && IsYtdlpAvailable())
        page.found = SearchVideosYtdlp(query.text, page.results);
    return page;
}

VideoPage ListVideoPlaylist(const std::wstring& playlistId)
{
    VideoPage page;
    page.found = LoadPlaylistYtdlp(playlistId, page.results, page.nextPageToken);
    return page;
}

VideoRequest ReadVideoRequest(const std::wstring& text)
{
    VideoRequest request;
    bool isPlaylist = false;
    bool isChannel = false;
    // The domain may appear anywhere in the text. A channel link, a site link with no id, or any
    // other text all become a Search with an empty id.
    const bool siteLink = text.find(VideoSiteDomain) != std::wstring::npos || text.find(VideoShortLinkDomain) != std::wstring::npos;
    if (!siteLink || !ParseVideoUrl(text, request.id, isPlaylist, isChannel) || isChannel)
        return {VideoRequestKind::Search, {}};
    request.kind = isPlaylist ? VideoRequestKind::Playlist : VideoRequestKind::Video;
    return request;
}

void ResetVideoResults()
{
    VideoSearchResults.clear();
    VideoSearchPageToken.clear();
}

// Emptying the results here keeps a new query from appending to the last one's entries.
void BeginVideoQuery(const std::wstring& text)
{
    VideoSearchQuery = text;
    ResetVideoResults();
}

VideoQuery FirstVideoPageQuery()
{
    // ApiKey is copied into the query, so a fetch on another thread needs nothing from the
    // settings.
    return {VideoSearchQuery, L"", ApiKey};
}

VideoQuery NextVideoPageQuery()
{
    // A query with empty text tells the caller there is no further page to ask for.
    if (VideoSearchPageToken.empty())
        return {};
    return {VideoSearchQuery, VideoSearchPageToken, ApiKey};
}

bool ShowVideoPage(VideoPage page)
{
    VideoSearchResults = std::move(page.results);
    VideoSearchPageToken = std::move(page.nextPageToken);
    return page.found;
}

bool HasMoreVideoResults()
{
    return !VideoSearchPageToken.empty();
}

// The token is replaced even when no entries came, so an empty token ends Load More. The size is
// still valid because page.results is copied from, not moved.
int AppendVideoPage(VideoPage page)
{
    VideoSearchPageToken = std::move(page.nextPageToken);
    VideoSearchResults.insert(VideoSearchResults.end(), page.results.begin(), page.results.end());
    return static_cast<int>(page.results.size());
}

const std::vector<VideoSearchResult>& VideoResults()
{
    return VideoSearchResults;
}

std::vector<std::wstring> VideoResultLines()
{
    std::vector<std::wstring> lines;
    // Title "Song", channel "Band" and duration "3:05" give "Song - Band [3:05]".
    for (const VideoSearchResult& result : VideoSearchResults) {
        std::wstring line = result.title;
        if (!result.channel.empty())
            line += L" - " + result.channel;
        if (!result.duration.empty())
            line += L" [" + result.duration + L"]";
        lines.push_back(std::move(line));
    }
    return lines;
}
