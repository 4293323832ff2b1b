#pragma once
// What the Podcasts dialog works on and the commands behind its controls: the subscriptions as
// last read from the database, the episodes of the feed loaded last, the results of the last
// directory search. Every command says what happened through the speech queue. User-interface
// thread, except the fetches marked otherwise: each network step runs on a worker between a
// Begin (which says what started) and a Finish (which applies the result and says the outcome).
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
    bool feedMalformed = false;                     // its feed had faults in the XML...
    int damagedItems = 0;                           // ...which cost this many items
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

// What one fetch of a feed brought: its title (empty when it names none), its episodes with their
// list texts and what the fetch and the parse found.
struct FetchedFeed {
    bool loaded = false; // at least one episode was kept
    std::wstring title;
    std::vector<PodcastEpisode> episodes;
    std::vector<std::wstring> rows; // EpisodeListText of each episode, in order
    FeedFetchReport report;
};
// Fetches and reads the feed and makes its list texts on the calling thread, so that a feed of
// thousands of episodes costs the window nothing but its rows; says nothing. Any thread.
FetchedFeed FetchFeed(const std::wstring& feedUrl, const std::wstring& userName = {}, const std::wstring& password = {});

// Starts loading the subscription at row: no episodes until the feed arrives, "Loading episodes"
// said; its feed address, or empty for a row out of range (nothing said).
std::wstring BeginOpenSubscription(int row);
// The feed fetched for the subscription loaded now becomes its episodes (empty on failure; the
// failure is said). False for a failed load.
bool FinishOpenSubscription(FetchedFeed feed, bool touch);
// Says how many episodes are loaded, once the list shows them ("Feed loaded with errors: 4 of 5
// episodes" for a damaged feed).
void SayEpisodeCount();
// Removes the subscription at row from the database and the list.
bool Unsubscribe(int row);
// Swaps the subscription at row with its neighbour (delta -1 or 1) and stores the new order; the
// moved subscription's new row, or -1 when nothing moved.
int MoveSubscription(int row, int delta);

// The playlist replaced by the episodes of these rows in ascending order; rows out of range are
// left out; nothing happens when none is left.
void PlayEpisodes(std::vector<int> rows);

enum class FeedAddition { Added, Refused, FetchFailed };
// Says "Fetching feed"; the feed is then fetched once with the credentials (kept nowhere).
void BeginAddFeed();
// Subscribes to the fetched feed under its title.
FeedAddition FinishAddFeed(const std::wstring& feedUrl, const FetchedFeed& feed);

// False (nothing said) for an empty text; otherwise the results are emptied and "Searching" said.
bool BeginPodcastSearch(const std::wstring& text);
// The directory's results for the text. Any thread; says nothing.
struct PodcastSearchOutcome {
    bool found = false;
    std::vector<PodcastSearchResult> results;
    std::wstring unreachable; // why the directory could not be reached; empty when it answered
};
PodcastSearchOutcome RunPodcastSearch(const std::wstring& text);
// The outcome becomes the results and is said; false when nothing was found.
bool FinishPodcastSearch(PodcastSearchOutcome outcome);

// Starts the preview of the result at row, saying "Loading preview": its feed address, or empty
// for a row out of range.
std::wstring BeginPreview(int row);
// Plays the first episode of the fetched feed.
void FinishPreview(const FetchedFeed& feed);
// True when the result became a new subscription.
bool SubscribeSearchResult(int row);
