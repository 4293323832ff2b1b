#include "online/EpisodeDownloadCommands.h"

#include "core/AppSettings.h"
#include "core/Database.h"
#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "online/RssParse.h"
#include "platform/system/TextHelpers.h"

#include <dirent.h>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <sys/stat.h>

namespace {

constexpr std::size_t MaxNameBytes = 200;
constexpr std::wstring_view ForbiddenInNames = L"/\\:*?\"<>|";

void SayUtf8(const char* text)
{
    Speak(TranslateUtf8(text), true);
}

std::size_t Utf8Length(wchar_t c)
{
    const auto code = static_cast<std::uint32_t>(c);
    return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

// The longest start of text whose UTF-8 form fits in MaxNameBytes.
std::wstring CutToNameLength(const std::wstring& text)
{
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bytes += Utf8Length(text[i]);
        if (bytes > MaxNameBytes)
            return text.substr(0, i);
    }
    return text;
}

bool IsAsciiAlphanumeric(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
}

// Whose episode a name holds: the address of the job or file there, empty when nothing is there,
// and nothing when a file is there that records no address.
std::optional<std::wstring> HolderOf(const std::wstring& path, const std::map<std::wstring, std::wstring>& queued)
{
    if (const auto job = queued.find(path); job != queued.end())
        return job->second;
    if (!EpisodeFileExists(path))
        return std::wstring();
    std::wstring origin = EpisodeFileOrigin(path);
    if (origin.empty())
        return std::nullopt;
    return origin;
}

// Base + extension for number 1, else base + " (number)" + extension.
std::wstring NumberedName(const std::wstring& base, const std::wstring& extension, int number)
{
    return number == 1 ? base + extension : base + L" (" + std::to_wstring(number) + L")" + extension;
}

// The number of a name that NumberedName makes of base and extension, or 0 for another name.
int NumberOfName(std::wstring_view name, const std::wstring& base, const std::wstring& extension)
{
    if (name.size() < base.size() + extension.size() || !name.starts_with(base) || !name.ends_with(extension))
        return 0;
    const std::wstring_view middle = name.substr(base.size(), name.size() - base.size() - extension.size());
    if (middle.empty())
        return 1;
    if (middle.size() < 4 || middle.size() > 11 || !middle.starts_with(L" (") || !middle.ends_with(L')'))
        return 0;
    const std::wstring_view digits = middle.substr(2, middle.size() - 3);
    int number = 0;
    for (const wchar_t c : digits) {
        if (c < L'0' || c > L'9')
            return 0;
        number = number * 10 + (c - L'0');
    }
    return number >= 2 && digits[0] != L'0' ? number : 0;
}

// The names in the folder, a job's target included, read once per command, so that every name of
// an episode's title is found, also past a gap the user made by deleting a file.
std::set<std::wstring> TakenNames(const std::wstring& folder, const std::map<std::wstring, std::wstring>& queued)
{
    std::set<std::wstring> names;
    if (DIR* entries = ::opendir(WideToUtf8(folder).c_str())) {
        while (const dirent* entry = ::readdir(entries))
            names.insert(Utf8ToWide(entry->d_name));
        ::closedir(entries);
    }
    for (const auto& [path, url] : queued)
        if (path.starts_with(folder) && path.find(L'/', folder.size()) == std::wstring::npos)
            names.insert(path.substr(folder.size()));
    return names;
}

// What a command knows while it plans.
struct PlanContext {
    std::wstring folder;
    std::map<std::wstring, std::wstring> queued; // the manager's jobs: address by target
    std::set<std::wstring> taken;                // TakenNames
    std::set<std::wstring> usedNames;            // the names this plan gave so far
};

// The numbers of the episode's names that a file or a job holds, with whose episode each is.
std::map<int, std::optional<std::wstring>> HoldersOfNames(const PlanContext& context, const std::wstring& base,
    const std::wstring& extension)
{
    std::map<int, std::optional<std::wstring>> holders;
    for (auto name = context.taken.lower_bound(base); name != context.taken.end() && name->starts_with(base); ++name) {
        if (const int number = NumberOfName(*name, base, extension); number > 0)
            holders.emplace(number, HolderOf(context.folder + *name, context.queued));
    }
    return holders;
}

// Rows without an address are left out. An episode is downloaded, or on its way, when one of its
// title's names (the name alone, or with " (2)", " (3)"... before the extension) holds its
// address, or a file that records no address (as downloads before addresses were recorded); it
// is skipped then. Otherwise it takes the first of those names that nothing holds.
void PlanOne(const PodcastEpisode& episode, PlanContext& context, EpisodeDownloadPlan& plan)
{
    if (episode.audioUrl.empty())
        return;
    std::wstring base = SanitizeFileName(episode.title);
    if (base.empty())
        base = L"episode";
    const std::wstring extension = GuessFileExtension(episode.audioUrl);
    const std::map<int, std::optional<std::wstring>> holders = HoldersOfNames(context, base, extension);
    for (const auto& [number, holder] : holders) {
        if (!holder || *holder == episode.audioUrl) {
            ++plan.skipped;
            return;
        }
    }
    for (int number = 1;; ++number) {
        // Every holder left names an address, or is empty where the file went meanwhile.
        const auto holder = holders.find(number);
        const std::wstring name = NumberedName(base, extension, number);
        if ((holder != holders.end() && !holder->second->empty()) || context.usedNames.count(name) != 0)
            continue;
        context.usedNames.insert(name);
        plan.downloads.push_back({context.folder + name, episode.audioUrl});
        return;
    }
}

void SayQueued(const EpisodeDownloadPlan& plan)
{
    const int entries = static_cast<int>(plan.downloads.size());
    if (plan.skipped > 0)
        SpeakWide(CountedText("Downloading %d episodes", entries) + L", " + CountedText("%d skipped", plan.skipped), true);
    else
        SpeakWide(CountedText("Downloading %d episodes", entries), true);
}

} // namespace

std::wstring SanitizeFileName(const std::wstring& text)
{
    std::wstring name;
    for (const wchar_t c : WithoutControlCharacters(text))
        name += ForbiddenInNames.find(c) != std::wstring_view::npos ? L'_' : c;
    name = CutToNameLength(name);
    const std::size_t keep = name.find_last_not_of(L". ");
    name.erase(keep == std::wstring::npos ? 0 : keep + 1);
    return name;
}

std::wstring GuessFileExtension(const std::wstring& url)
{
    const std::wstring path = url.substr(0, url.find(L'?'));
    const std::size_t dot = path.rfind(L'.');
    const std::size_t slash = path.rfind(L'/');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
        return L".mp3";
    const std::wstring extension = path.substr(dot);
    const std::size_t letters = extension.size() - 1;
    if (letters < 1 || letters > 5)
        return L".mp3";
    for (std::size_t i = 1; i < extension.size(); ++i)
        if (!IsAsciiAlphanumeric(extension[i]))
            return L".mp3";
    return extension;
}

std::wstring EpisodeDownloadFolder(const std::vector<PodcastSubscription>& subscriptions, int currentSubscriptionId)
{
    if (DownloadsPath.empty())
        return {};
    std::wstring folder = DownloadsPath;
    if (folder.back() != L'/')
        folder += L'/';
    if (!OrganizeByFeed || currentSubscriptionId < 0)
        return folder;
    for (const PodcastSubscription& subscription : subscriptions) {
        if (subscription.id != currentSubscriptionId)
            continue;
        const std::wstring feedFolder = SanitizeFileName(subscription.name);
        if (feedFolder.empty())
            return folder;
        folder += feedFolder + L'/';
        // A folder that cannot be made shows later, as failed downloads.
        ::mkdir(WideToUtf8(folder).c_str(), 0777);
        return folder;
    }
    return folder;
}

EpisodeDownloadPlan PlanEpisodeDownloads(const std::vector<PodcastEpisode>& episodes, const std::vector<int>& rows,
    const std::wstring& folder)
{
    EpisodeDownloadPlan plan;
    PlanContext context;
    context.folder = folder;
    context.queued = EpisodeDownloadManager::Instance().QueuedUrlsByPath();
    context.taken = TakenNames(folder, context.queued);
    for (const int row : rows)
        if (row >= 0 && static_cast<std::size_t>(row) < episodes.size())
            PlanOne(episodes[static_cast<std::size_t>(row)], context, plan);
    return plan;
}

void DownloadSelectedEpisodesCommand(const std::vector<PodcastEpisode>& episodes, const std::vector<int>& selectedRows,
    const std::vector<PodcastSubscription>& subscriptions, int currentSubscriptionId)
{
    if (selectedRows.empty())
        return SayUtf8("No episode selected");
    if (DownloadsPath.empty())
        return SayUtf8("Please set a downloads folder in Options");
    const EpisodeDownloadPlan plan =
        PlanEpisodeDownloads(episodes, selectedRows, EpisodeDownloadFolder(subscriptions, currentSubscriptionId));
    if (plan.downloads.empty())
        return SayUtf8(plan.skipped > 0 ? "All selected episodes already downloaded" : "No episodes to download");
    if (plan.downloads.size() == 1) {
        EpisodeDownloadManager::Instance().Enqueue(plan.downloads[0].url, plan.downloads[0].path);
        return SayUtf8("Downloading");
    }
    EpisodeDownloadManager::Instance().EnqueueBatch(plan.downloads);
    SayQueued(plan);
}

void DownloadAllEpisodesCommand(const std::vector<PodcastEpisode>& episodes,
    const std::vector<PodcastSubscription>& subscriptions, int currentSubscriptionId)
{
    if (episodes.empty())
        return SayUtf8("No episodes loaded");
    if (DownloadsPath.empty())
        return SayUtf8("Please set a downloads folder in Options");
    std::vector<int> rows(episodes.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<int>(i);
    const EpisodeDownloadPlan plan =
        PlanEpisodeDownloads(episodes, rows, EpisodeDownloadFolder(subscriptions, currentSubscriptionId));
    if (plan.downloads.empty())
        return SayUtf8("No episodes to download");
    EpisodeDownloadManager::Instance().EnqueueBatch(plan.downloads);
    SayQueued(plan);
}
