#pragma once
// The video-site search: through the site's data API when the user has an API key, else (and
// when the API finds nothing on the first page) through yt-dlp; playlists and pasted video links;
// and the state the search dialog shows, kept for the whole run. The state belongs to the
// user-interface thread; the fetches (network calls and yt-dlp runs, which block the caller) run
// on any thread with what they need copied from it.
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

// One page of a search, and the token of the page after it (empty for none).
struct VideoQuery {
    std::wstring text;
    std::wstring pageToken; // empty for the first page
    std::wstring apiKey;    // empty: yt-dlp alone
};
struct VideoPage {
    bool found = false;
    std::vector<VideoSearchResult> results;
    std::wstring nextPageToken;
};
// One page of the data API search; not found without an API key or without a usable result.
VideoPage SearchVideosApi(const VideoQuery& query);
// The data API search, falling back to yt-dlp for a first page it cannot give. Any thread.
VideoPage YouTubeSearch(const VideoQuery& query);
// The playlist's entries, with no further pages. Any thread.
VideoPage ListVideoPlaylist(const std::wstring& playlistId);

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
// The last query's first page, and its next page (with no text when there is no further page,
// so nothing need be asked), each with the API key.
VideoQuery FirstVideoPageQuery();
VideoQuery NextVideoPageQuery();
// A first page or a playlist in place of the results; true when it has entries.
bool ShowVideoPage(VideoPage page);
bool HasMoreVideoResults();
// Appends a further page and gives how many came: 0 when none did.
int AppendVideoPage(VideoPage page);
const std::vector<VideoSearchResult>& VideoResults();
// One line a result: title, then " - channel" and " [duration]" when they are known.
std::vector<std::wstring> VideoResultLines();
