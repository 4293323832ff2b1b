#include "online/PodcastOpmlCommands.h"

#include "core/Database.h"
#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "online/Opml.h"
#include "online/PodcastLibrary.h"
#include "platform/system/TextHelpers.h"

#include <algorithm>
#include <set>

namespace {

// An address as addresses compare: the scheme and host in any case, and the scheme's own port
// written out or left out, name one feed ("HTTP://Example.com:80/feed" is
// "http://example.com/feed"); the user name and the path are compared as written.
std::string ComparedAddress(const std::wstring& url)
{
    const std::string text = WideToUtf8(url);
    const std::size_t schemeEnd = text.find("://");
    if (schemeEnd == std::string::npos)
        return text;
    const std::string scheme = AsciiLowered(text.substr(0, schemeEnd));
    const std::size_t start = schemeEnd + 3;
    const std::size_t end = std::min(text.find_first_of("/?#", start), text.size());
    std::string authority = text.substr(start, end - start);
    const std::size_t host = authority.rfind('@') + 1; // 0 without a user name
    authority = authority.substr(0, host) + AsciiLowered(authority.substr(host));
    const std::string ownPort = scheme == "https" ? ":443" : ":80";
    if (authority.ends_with(ownPort))
        authority.resize(authority.size() - ownPort.size());
    return scheme + "://" + authority + text.substr(end);
}

} // namespace

std::vector<OpmlFeedEntry> BeginOpmlImport(const std::wstring& path)
{
    std::vector<OpmlFeedEntry> entries = ReadOpmlFeeds(path);
    SayText(entries.empty() ? "No feeds found in file" : "Importing feeds");
    return entries;
}

std::vector<OpmlFeedEntry> NameOpmlFeeds(std::vector<OpmlFeedEntry> entries)
{
    for (OpmlFeedEntry& entry : entries) {
        if (entry.name.empty()) {
            std::vector<PodcastEpisode> scratch;
            FetchAndParseFeed(entry.feedUrl, L"", L"", entry.name, scratch);
        }
    }
    return entries;
}

void FinishOpmlImport(const std::vector<OpmlFeedEntry>& entries)
{
    int imported = 0;
    int skipped = 0;
    // A feed already subscribed, or met before in the file (in another folder), written another
    // way, is the same feed.
    std::set<std::string> known;
    for (const PodcastSubscription& subscription : Podcasts().subscriptions)
        known.insert(ComparedAddress(subscription.feedUrl));
    for (const OpmlFeedEntry& entry : entries) {
        const std::wstring name = entry.name.empty() ? Translate("Unknown Podcast") : entry.name;
        const bool added =
            known.insert(ComparedAddress(entry.feedUrl)).second && DbAddPodcastSubscription(name, entry.feedUrl, L"") >= 1;
        ++(added ? imported : skipped);
    }
    ReloadSubscriptionList();
    if (skipped > 0)
        SpeakWide(CountedText("Imported %d feeds", imported) + L", " + CountedText("%d skipped", skipped), true);
    else
        SpeakWide(CountedText("Imported %d feeds", imported), true);
}

bool HaveSubscriptionsToExport()
{
    if (!Podcasts().subscriptions.empty())
        return true;
    SayText("No subscriptions to export");
    return false;
}

void ExportOpmlFeeds(const std::wstring& path)
{
    const std::vector<PodcastSubscription>& subscriptions = Podcasts().subscriptions;
    if (!WriteOpmlFile(path, subscriptions))
        SayText("Failed to create file");
    else
        SpeakWide(CountedText("Exported %d subscriptions", static_cast<int>(subscriptions.size())), true);
}
