#pragma once
// What the Podcasts dialog works on and the commands behind its controls: the subscriptions as
// last read from the database, the episodes of the feed loaded last, the results of the last
// directory search. Every command says what happened through the speech queue. User-interface
// thread.
#include "core/Database.h"
#include "online/PodcastSearchAnswer.h"
#include "online/RssParse.h"

#include <initializer_list>
#include <string>
#include <vector>

struct PodcastState {
    std::vector<PodcastSubscription> subscriptions; // row i of the subscriptions list
    std::vector<PodcastEpisode> episodes;           // row i of the episodes list
    std::vector<PodcastSearchResult> searchResults; // row i of the results list
    int currentSubscriptionId = -1;                 // whose episodes are loaded; -1 for none
};

// Lives for the whole run; each opening of the dialog starts it afresh.
PodcastState& Podcasts();
// Subscriptions re-read, no episodes, no results, no subscription loaded.
void StartPodcastSession();
void ReloadSubscriptionList();

// Speaks the translation of the key, interrupting.
void SayText(const char* key);

// The title, the day, month and year of an RFC 822 date when there is one, and the start of the
// description without its markup.
std::wstring EpisodeListText(const PodcastEpisode& episode);

// Loads the feed of the subscription at row into the episodes (empty on failure); the report says
// what went wrong. False for a row out of range (nothing said) or a failed load.
bool OpenSubscription(int row, FeedFetchReport& report, bool touch);
// Removes the subscription at row from the database and the list.
bool Unsubscribe(int row);
// Swaps the subscription at row with its neighbour (delta -1 or 1) and stores the new order; the
// moved subscription's new row, or -1 when nothing moved.
int MoveSubscription(int row, int delta);

// The playlist replaced by the episodes of these rows in ascending order; rows out of range are
// left out; nothing happens when none is left.
void PlayEpisodes(std::vector<int> rows);

enum class FeedAddition { Added, Refused, FetchFailed };
// Fetches the feed once with the credentials (kept nowhere) and subscribes to it under its title.
FeedAddition AddFeed(const std::wstring& feedUrl, const std::wstring& userName, const std::wstring& password,
    FeedFetchReport& report);

// Searches the directory for the text into the results; false (nothing said) for an empty text.
bool SearchPodcasts(const std::wstring& text);
// Plays the first episode of the result's feed.
void PreviewSearchResult(int row);
// True when the result became a new subscription.
bool SubscribeSearchResult(int row);
