#include "online/PodcastOpmlCommands.h"

#include "core/Database.h"
#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "online/Opml.h"
#include "online/PodcastLibrary.h"

namespace {

std::wstring ImportedName(const OpmlFeedEntry& entry)
{
    std::wstring name = entry.name;
    if (name.empty()) {
        std::vector<PodcastEpisode> scratch;
        FetchAndParseFeed(entry.feedUrl, L"", L"", name, scratch);
    }
    return name.empty() ? Translate("Unknown Podcast") : name;
}

} // namespace

void ImportOpmlFeeds(const std::wstring& path)
{
    const std::vector<OpmlFeedEntry> entries = ReadOpmlFeeds(path);
    if (entries.empty()) {
        SayText("No feeds found in file");
        return;
    }
    SayText("Importing feeds");
    int imported = 0;
    int skipped = 0;
    for (const OpmlFeedEntry& entry : entries)
        ++(DbAddPodcastSubscription(ImportedName(entry), entry.feedUrl, L"") >= 1 ? imported : skipped);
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
