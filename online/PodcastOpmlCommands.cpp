#include "online/PodcastOpmlCommands.h"

#include "core/Database.h"
#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "online/Opml.h"
#include "online/PodcastLibrary.h"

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
    for (const OpmlFeedEntry& entry : entries) {
        const std::wstring name = entry.name.empty() ? Translate("Unknown Podcast") : entry.name;
        ++(DbAddPodcastSubscription(name, entry.feedUrl, L"") >= 1 ? imported : skipped);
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
