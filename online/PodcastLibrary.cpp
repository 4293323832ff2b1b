/*
 * Keeps the one PodcastState of the run and carries out the dialog's commands on it. Each network
 * step is split in three. A Begin function checks the row or text, clears what will be replaced
 * and says what started. FetchFeed or RunPodcastSearch then runs on a worker. A Finish function
 * moves the result into the state and says the outcome. Commands that change the database reload
 * the subscription list, so row i keeps matching the stored order.
 */
#include "online/PodcastLibrary.h"

#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "online/FeedText.h"
#include "online/PodcastSearch.h"
#include "platform/system/TextHelpers.h"
#include "playback/PlayTrack.h"

#include <algorithm>

namespace {

PodcastState Library;

// The sign is tested before the cast, so -1 fails instead of wrapping to a huge index.
bool ValidRow(int row, std::size_t size)
{
    return row >= 0 && static_cast<std::size_t>(row) < size;
}

// Drops each run from '<' to the next '>'; a '<' with no '>' after it is kept with the rest.
// Example: "a<b>c<d" gives "ac<d".
std::wstring WithoutTags(const std::wstring& text)
{
    std::wstring kept;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t open = text.find(L'<', at);
        kept.append(text, at, open == std::wstring::npos ? std::wstring::npos : open - at);
        if (open == std::wstring::npos)
            break;
        const std::size_t close = text.find(L'>', open);
        if (close == std::wstring::npos) {
            kept.append(text, open);
            break;
        }
        at = close + 1;
    }
    return kept;
}

std::wstring ShortDescription(const std::wstring& description)
{
    std::wstring text = WithoutTags(description);
    // Tags are removed before entities are decoded, so an escaped "&lt;b&gt;" in the text survives
    // as the characters "<b>" instead of being stripped.
    for (const auto& [from, to] : {std::pair{L"&nbsp;", L" "}, {L"&amp;", L"&"}, {L"&quot;", L"\""}, {L"&apos;", L"'"},
             {L"&lt;", L"<"}, {L"&gt;", L">"}})
        text = ReplaceAll(text, from, to);
    text = Utf8ToWide(DecodeHtmlReferences(WideToUtf8(text))); // the rest of HTML's ("&hellip;")
    // The row is one line: the description's line breaks part words there.
    text = WithoutControlCharacters(text);
    // Leading blanks go; min makes a text of blanks only empty, where find returns npos.
    text.erase(0, std::min(text.find_first_not_of(L" \n\r\t"), text.size()));
    // 147 characters followed by "..." keep a row at 150 characters at most.
    if (text.size() > 150)
        text = text.substr(0, 147) + L"...";
    return text;
}

void Play(std::vector<std::wstring> addresses)
{
    const std::size_t count = addresses.size();
    ReplacePlaylistAndPlay(std::move(addresses), 0, true);
    if (count == 1)
        SayText("Playing");
    else
        SpeakWide(CountedText("Playing %d episodes", static_cast<int>(count)), true);
}

bool Subscribe(const std::wstring& name, const std::wstring& feedUrl)
{
    // A result below 1 means no row was added; when DbLibraryUnreachable reports the library gone,
    // nothing is said here.
    if (DbAddPodcastSubscription(name, feedUrl, L"") < 1) {
        if (!DbLibraryUnreachable())
            SayText("Already subscribed or failed");
        return false;
    }
    ReloadSubscriptionList();
    return true;
}

} // namespace

PodcastState& Podcasts()
{
    return Library;
}

void StartPodcastSession()
{
    Library = {};
    ReloadSubscriptionList();
}

void ReloadSubscriptionList()
{
    Library.subscriptions = DbLoadPodcastSubscriptions();
}

void SayText(const char* key)
{
    Speak(TranslateUtf8(key), true);
}

namespace {

// The month abbreviations of RFC 822 dates, which are also their translation keys.
constexpr const char* MonthKeys[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// "02 Jan 2006" or "2 Jan 2006" with the month as the user's language writes it; a date of
// another form as it is. After a one-digit day the eleven characters taken end in the blank
// before the time, which goes.
std::wstring ShownDate(std::wstring date)
{
    // Example: "Mon, 02 Jan 2006 15:04:05" gives "02 Jan 2006", with blanks at 2 and 6 and the
    // month at 3. "Mon, 2 Jan 2006 15:04:05" gives "2 Jan 2006 ", with blanks at 1, 5 and 10 and
    // the month at 2, and its trailing blank is popped.
    const bool oneDigitDay = date.size() == 11 && date[1] == L' ' && date[5] == L' ' && date[10] == L' ';
    if (!oneDigitDay && (date.size() != 11 || date[2] != L' ' || date[6] != L' '))
        return date;
    const std::size_t at = oneDigitDay ? 2 : 3;
    const std::string month = WideToUtf8(date.substr(at, 3));
    if (std::find(std::begin(MonthKeys), std::end(MonthKeys), month) == std::end(MonthKeys))
        return date;
    date.replace(at, 3, Translate(month.c_str()));
    if (oneDigitDay)
        date.pop_back();
    return date;
}

} // namespace

std::wstring EpisodeListText(const PodcastEpisode& episode)
{
    std::wstring text = episode.title;
    const std::size_t comma = episode.pubDate.find(L',');
    // comma + 12 < size holds only when all eleven characters after ", " are present; a date with
    // no comma shows no day at all.
    if (comma != std::wstring::npos && comma + 12 < episode.pubDate.size())
        text += L" (" + ShownDate(episode.pubDate.substr(comma + 2, 11)) + L")";
    if (const std::wstring summary = ShortDescription(episode.description); !summary.empty())
        text += L" - " + summary;
    return text;
}

FetchedFeed FetchFeed(const std::wstring& feedUrl, const std::wstring& userName, const std::wstring& password)
{
    FetchedFeed feed;
    // FetchAndParseFeed fills the title, episodes and report in place; the rows are built here as
    // well, so the worker does the text work.
    feed.loaded = FetchAndParseFeed(feedUrl, userName, password, feed.title, feed.episodes, &feed.report);
    feed.rows.reserve(feed.episodes.size());
    for (const PodcastEpisode& episode : feed.episodes)
        feed.rows.push_back(EpisodeListText(episode));
    return feed;
}

std::wstring BeginOpenSubscription(int row)
{
    if (!ValidRow(row, Library.subscriptions.size()))
        return {};
    const PodcastSubscription& subscription = Library.subscriptions[static_cast<std::size_t>(row)];
    // The id is recorded before the fetch, so FinishOpenSubscription touches the subscription this
    // load began for; old episodes are cleared so that no other feed's episodes stay in the list.
    Library.currentSubscriptionId = subscription.id;
    Library.episodes.clear();
    SayText("Loading episodes");
    return subscription.feedUrl;
}

bool FinishOpenSubscription(FetchedFeed feed, bool touch)
{
    // The touch happens even for a failed load; on failure feedMalformed and damagedItems keep the
    // values of the previous load.
    if (touch)
        DbTouchPodcastSubscription(Library.currentSubscriptionId);
    if (!feed.loaded) {
        Library.episodes.clear();
        SayText("Failed to load episodes");
        return false;
    }
    Library.episodes = std::move(feed.episodes);
    Library.feedMalformed = feed.report.malformed;
    Library.damagedItems = feed.report.damagedItems;
    return true;
}

void SayEpisodeCount()
{
    const int kept = static_cast<int>(Library.episodes.size());
    // kept plus damagedItems is the feed's item count: 4 kept and 1 damaged say "4 of 5".
    if (Library.feedMalformed)
        SpeakWide(CountedText("Feed loaded with errors: %d of %d episodes", kept, kept + Library.damagedItems), true);
    else
        SpeakWide(CountedText("%d episodes", kept), true);
}

bool Unsubscribe(int row)
{
    if (!ValidRow(row, Library.subscriptions.size())
        || !DbDeletePodcastSubscription(Library.subscriptions[static_cast<std::size_t>(row)].id))
        return false;
    ReloadSubscriptionList();
    SayText("Unsubscribed");
    return true;
}

int MoveSubscription(int row, int delta)
{
    const int target = row + delta;
    // Moving the top row up or the bottom row down fails here, and nothing is stored.
    if (!ValidRow(row, Library.subscriptions.size()) || !ValidRow(target, Library.subscriptions.size()))
        return -1;
    // The swap is done on a copy, so the state changes only after DbSavePodcastOrder succeeds and
    // the list is reloaded.
    std::vector<PodcastSubscription> reordered = Library.subscriptions;
    std::swap(reordered[static_cast<std::size_t>(row)], reordered[static_cast<std::size_t>(target)]);
    if (!DbSavePodcastOrder(reordered))
        return -1;
    ReloadSubscriptionList();
    // Names come from the copy, which holds the order just stored. Example: row 2 with delta -1
    // gives target 1, said as its name, " moved below ", then the name now at row 0.
    const std::wstring& name = reordered[static_cast<std::size_t>(target)].name;
    if (target == 0)
        SpeakWide(name + Translate(" moved to top"), true);
    else
        SpeakWide(name + Translate(" moved below ") + reordered[static_cast<std::size_t>(target - 1)].name, true);
    return target;
}

void PlayEpisodes(std::vector<int> rows)
{
    // Sorted so that play follows list order whatever order the rows were picked in; a repeated
    // row is played twice.
    std::sort(rows.begin(), rows.end());
    std::vector<std::wstring> addresses;
    for (const int row : rows)
        if (ValidRow(row, Library.episodes.size()))
            addresses.push_back(Library.episodes[static_cast<std::size_t>(row)].audioUrl);
    if (!addresses.empty())
        Play(std::move(addresses));
}

void BeginAddFeed()
{
    SayText("Fetching feed");
}

FeedAddition FinishAddFeed(const std::wstring& feedUrl, const FetchedFeed& feed)
{
    if (!feed.loaded) {
        SayText("Failed to fetch feed");
        return FeedAddition::FetchFailed;
    }
    std::wstring title = feed.title;
    // A feed that names no title is stored under the translated "Unknown Podcast".
    if (title.empty())
        title = Translate("Unknown Podcast");
    if (!Subscribe(title, feedUrl))
        return FeedAddition::Refused;
    SayText("Podcast added");
    return FeedAddition::Added;
}

bool BeginPodcastSearch(const std::wstring& text)
{
    if (text.empty())
        return false;
    Library.searchResults.clear();
    SayText("Searching");
    return true;
}

PodcastSearchOutcome RunPodcastSearch(const std::wstring& text)
{
    PodcastSearchOutcome outcome;
    outcome.found = SearchITunesPodcasts(text, outcome.results, &outcome.unreachable);
    return outcome;
}

bool FinishPodcastSearch(PodcastSearchOutcome outcome)
{
    // When the directory could not be reached, its reason is spoken instead of the plain "No
    // results".
    if (!outcome.found && !outcome.unreachable.empty()) {
        SpeakWide(NamedText("Cannot reach the podcast directory: %s", outcome.unreachable), true);
        return false;
    }
    if (!outcome.found) {
        SayText("No results");
        return false;
    }
    Library.searchResults = std::move(outcome.results);
    SpeakWide(CountedText("%d results", static_cast<int>(Library.searchResults.size())), true);
    return true;
}

std::wstring BeginPreview(int row)
{
    if (!ValidRow(row, Library.searchResults.size()))
        return {};
    SayText("Loading preview");
    return Library.searchResults[static_cast<std::size_t>(row)].feedUrl;
}

void FinishPreview(const FetchedFeed& feed)
{
    // loaded means at least one episode was kept, so front() has an episode to play.
    if (!feed.loaded)
        SayText("No episodes found");
    else
        Play({feed.episodes.front().audioUrl});
}

bool SubscribeSearchResult(int row)
{
    if (!ValidRow(row, Library.searchResults.size())) {
        SayText("Select a podcast first");
        return false;
    }
    const PodcastSearchResult& result = Library.searchResults[static_cast<std::size_t>(row)];
    if (!Subscribe(result.collectionName, result.feedUrl))
        return false;
    SayText("Subscribed");
    return true;
}
