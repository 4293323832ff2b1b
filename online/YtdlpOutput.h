#pragma once
// Readers of what the video site's tools send: yt-dlp's JSON lines (one video or playlist entry a
// line, mixed with its warnings, which share the pipe), the stream address it prints, and one
// page of the site's data API search. Pure functions over UTF-8 bytes, safe on any thread; what
// cannot be read yields nothing rather than an error.
#include <string>
#include <string_view>
#include <vector>

// One hit of a search or one entry of a playlist.
struct VideoSearchResult {
    std::wstring id;
    std::wstring title;
    std::wstring channel;  // may be empty
    std::wstring duration; // display text, may be empty
};

// Appends one record per line that is a JSON object with an id and a title, in output order, until
// results holds maxEntries. Each field is the first non-empty one of its keys, without control
// characters; a number reads as its text, and a null or any other kind of value as empty.
void ReadYtdlpEntries(std::string_view output, std::vector<VideoSearchResult>& results, std::size_t maxEntries);

// The first line (spaces, tabs and carriage returns trimmed) that is an http or https address;
// empty when none is.
std::wstring FirstStreamAddress(std::string_view output);

// One page of the data API's search answer: its items that carry a video id and a title, and the
// token of the next page (empty on the last page). Titles and channel names have their HTML
// references decoded, as the API writes them as HTML text.
struct VideoApiPage {
    std::vector<VideoSearchResult> results;
    std::wstring nextPageToken;
};
VideoApiPage ReadVideoApiPage(std::string_view answer);
