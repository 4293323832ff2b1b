#pragma once
// Everything that runs yt-dlp: the three command lines the program uses (search, playlist
// listing, audio stream address), each run as a child process (platform/system/ChildProcess)
// in a private, empty working folder, since yt-dlp reads a configuration file from its working
// folder. Any thread (the dialogs run them on workers): each call blocks until yt-dlp has ended,
// its deadline has passed or the calling thread's cancel flag (SetThreadChildCancel) is set. The yt-dlp path is copied under YtdlpPathLock at every run.
#include "online/YtdlpOutput.h"
#include "online/RadioHttp.h"

#include <chrono>
#include <string>
#include <vector>

// The video site's addresses ("scheme://host", no trailing slash) and how long a yt-dlp run and
// a data API request may take; tests point the hosts at servers on 127.0.0.1.
struct VideoSiteServices {
    std::string site = "https://www.youtube.com";
    std::string dataApi = "https://www.googleapis.com";
    std::chrono::milliseconds ytdlpDeadline{90000};
    // A search answer is as small, and may take as long, as a radio directory's.
    HttpLimits apiLimits = RadioServices::DefaultRadioLimits();
};

// Set before any search runs (at start, or by a test).
const VideoSiteServices& CurrentVideoSiteServices();
void SetVideoSiteServices(VideoSiteServices services);

// True when the yt-dlp path is set and names an existing file.
bool IsYtdlpAvailable();

// Runs yt-dlp with these arguments (each one argument, as it stands) and gives everything it
// wrote to standard output and standard error; "" when yt-dlp is not configured, missing or
// cannot be started.
std::wstring RunYtdlp(const std::vector<std::wstring>& arguments);

// Leaves out the characters " % & < > ^ | that the search words never need.
std::wstring SanitizeYtdlpArg(const std::wstring& text);

// At most 25 search hits appended to results; true when results are non-empty afterwards.
bool SearchVideosYtdlp(const std::wstring& query, std::vector<VideoSearchResult>& results);
// Empties results and the page token (a listed playlist has no further pages), then lists the
// playlist's entries; true when at least one was read.
bool LoadPlaylistYtdlp(const std::wstring& playlistId, std::vector<VideoSearchResult>& results, std::wstring& pageToken);
// The address of the video's best audio-only format; url is untouched on failure.
bool ResolveAudioStreamUrl(const std::wstring& videoId, std::wstring& url);
// The video's watch page on the site.
std::wstring MakeWatchUrl(const std::wstring& videoId);
