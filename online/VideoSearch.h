#pragma once
// The video-site search: through the site's data API when the user has an API key, else (and
// when the API finds nothing on the first page) through yt-dlp; playlists and pasted video links;
// and the state the search dialog shows, kept for the whole run. User-interface thread: network
// calls and yt-dlp runs block the caller.
#include "online/YtdlpOutput.h"

#include <string>
#include <vector>

// Forgets the results, the query and the page token (at start and at exit).
void ClearVideoSearch();

// Reads a link of the site: a playlist ("list="), a channel ("/channel/", "/@"), a video ("v=",
// or the short-link form). True when an id was found.
bool ParseVideoUrl(const std::wstring& url, std::wstring& id, bool& isPlaylist, bool& isChannel);

// UTF-8 percent-encoded: letters, digits and "-._~" stay, everything else (a space too) is %XX.
std::wstring UrlEncode(const std::wstring& text);

// One page of the data API search; false without an API key or without a usable result.
bool SearchVideosApi(const std::wstring& query, std::vector<VideoSearchResult>& results, std::wstring& nextPageToken,
    const std::wstring& pageToken);
// The data API search, falling back to yt-dlp for a first page it cannot give.
bool YouTubeSearch(const std::wstring& query, std::vector<VideoSearchResult>& results, std::wstring& nextPageToken,
    const std::wstring& pageToken);

// What the text entered in the dialog asks for.
enum class VideoRequestKind { Search, Playlist, Video };
struct VideoRequest {
    VideoRequestKind kind = VideoRequestKind::Search;
    std::wstring id; // the playlist or video id
};
// Links of the site are read as links (a channel link is searched as text); any other text is
// searched for.
VideoRequest ReadVideoRequest(const std::wstring& text);

// The dialog's state. Opening the dialog empties the results and the page token and keeps the
// last query, which Load More searches again.
void ResetVideoResults();
void BeginVideoQuery(const std::wstring& text);
// Searches for the last query's first page; the results stay as they were on failure.
bool SearchVideoQuery();
// Lists the playlist in place of the results (no further pages); true when it has entries.
bool ListVideoPlaylist(const std::wstring& playlistId);
bool HasMoreVideoResults();
// Appends the next page of the last query and gives how many came: 0 when none did, and
// without asking anyone when there is no further page.
int LoadMoreVideoResults();
const std::vector<VideoSearchResult>& VideoResults();
// One line a result: title, then " - channel" and " [duration]" when they are known.
std::vector<std::wstring> VideoResultLines();
