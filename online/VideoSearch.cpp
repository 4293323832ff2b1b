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
    const std::size_t end = url.find_first_of(stops, markerEnd);
    return url.substr(markerEnd, end == std::wstring::npos ? std::wstring::npos : end - markerEnd);
}

bool FindAfter(const std::wstring& url, const std::wstring& marker, std::size_t& markerEnd)
{
    const std::size_t at = url.find(marker);
    if (at == std::wstring::npos)
        return false;
    markerEnd = at + marker.size();
    return true;
}

std::wstring ApiSearchAddress(const std::wstring& query, const std::wstring& pageToken)
{
    std::wstring address = Utf8ToWide(CurrentVideoSiteServices().dataApi) +
        L"/youtube/v3/search?part=snippet&type=video&maxResults=25&q=" + UrlEncode(query) + L"&key=" + UrlEncode(ApiKey);
    if (!pageToken.empty())
        address += L"&pageToken=" + UrlEncode(pageToken);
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

bool SearchVideosApi(const std::wstring& query, std::vector<VideoSearchResult>& results, std::wstring& nextPageToken,
    const std::wstring& pageToken)
{
    if (ApiKey.empty())
        return false;
    const std::wstring body = HttpGetText(ApiSearchAddress(query, pageToken), "", CurrentVideoSiteServices().apiLimits);
    if (body.empty())
        return false;
    VideoApiPage page = ReadVideoApiPage(WideToUtf8(body));
    nextPageToken = std::move(page.nextPageToken);
    results.insert(results.end(), page.results.begin(), page.results.end());
    return !results.empty();
}

bool YouTubeSearch(const std::wstring& query, std::vector<VideoSearchResult>& results, std::wstring& nextPageToken,
    const std::wstring& pageToken)
{
    results.clear();
    nextPageToken.clear();
    if (!ApiKey.empty() && SearchVideosApi(query, results, nextPageToken, pageToken))
        return true;
    nextPageToken.clear();
    if (pageToken.empty() && IsYtdlpAvailable())
        return SearchVideosYtdlp(query, results);
    return false;
}

VideoRequest ReadVideoRequest(const std::wstring& text)
{
    VideoRequest request;
    bool isPlaylist = false;
    bool isChannel = false;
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

void BeginVideoQuery(const std::wstring& text)
{
    VideoSearchQuery = text;
    ResetVideoResults();
}

bool SearchVideoQuery()
{
    return YouTubeSearch(VideoSearchQuery, VideoSearchResults, VideoSearchPageToken, L"");
}

bool ListVideoPlaylist(const std::wstring& playlistId)
{
    return LoadPlaylistYtdlp(playlistId, VideoSearchResults, VideoSearchPageToken);
}

bool HasMoreVideoResults()
{
    return !VideoSearchPageToken.empty();
}

int LoadMoreVideoResults()
{
    if (VideoSearchPageToken.empty())
        return 0;
    std::vector<VideoSearchResult> more;
    std::wstring token;
    YouTubeSearch(VideoSearchQuery, more, token, VideoSearchPageToken);
    VideoSearchPageToken = std::move(token);
    VideoSearchResults.insert(VideoSearchResults.end(), more.begin(), more.end());
    return static_cast<int>(more.size());
}

const std::vector<VideoSearchResult>& VideoResults()
{
    return VideoSearchResults;
}

std::vector<std::wstring> VideoResultLines()
{
    std::vector<std::wstring> lines;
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
