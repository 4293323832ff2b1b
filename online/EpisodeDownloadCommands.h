#pragma once
// The Download and Download All commands of the podcasts dialog: they choose the target folder,
// name a file after each episode, skip episodes already on disk, hand the rest to the episode
// download manager and say what was queued. User-interface thread; they return at once.
#include "online/EpisodeDownloads.h"

#include <string>
#include <vector>

struct PodcastEpisode;
struct PodcastSubscription;

// What a command queues, and how many episodes it skipped because their file exists.
struct EpisodeDownloadPlan {
    std::vector<EpisodeDownload> downloads;
    int skipped = 0;
};

// The Download button: the selected rows of the episodes list, ascending.
void DownloadSelectedEpisodesCommand(const std::vector<PodcastEpisode>& episodes, const std::vector<int>& selectedRows,
    const std::vector<PodcastSubscription>& subscriptions, int currentSubscriptionId);
// The Download All button.
void DownloadAllEpisodesCommand(const std::vector<PodcastEpisode>& episodes,
    const std::vector<PodcastSubscription>& subscriptions, int currentSubscriptionId);

// DownloadsPath ending in '/', followed, when OrganizeByFeed is on and currentSubscriptionId is
// one of the subscriptions, by the cleaned name of that feed and '/' (that folder is created
// here). Empty when DownloadsPath is.
std::wstring EpisodeDownloadFolder(const std::vector<PodcastSubscription>& subscriptions, int currentSubscriptionId);

// The downloads for the given rows (in their order; rows outside the list are ignored) into
// folder, each named after its title: episodes without an address are left out; an episode is
// skipped when a file or job of one of its title's names (the name alone, or with " (2)",
// " (3)"... before its extension) holds its address, or a file there records none; otherwise it
// takes the first of those names that no earlier row of the plan, job or file holds.
EpisodeDownloadPlan PlanEpisodeDownloads(const std::vector<PodcastEpisode>& episodes, const std::vector<int>& rows,
    const std::wstring& folder);

// A name from a feed made fit to be one file or folder name: / \ : * ? " < > | become '_',
// control characters go as from every outside text (WithoutControlCharacters), the text is cut
// to at most 200 bytes of UTF-8 on a character boundary, and trailing spaces and full stops are
// removed (so "." and ".." become empty).
std::wstring SanitizeFileName(const std::wstring& text);

// The extension, with its dot, of the file an episode address names: the part of the path (query
// dropped) from its last '.' after the last '/', when 1 to 5 letters or digits follow the dot;
// ".mp3" otherwise.
std::wstring GuessFileExtension(const std::wstring& url);
