#include "online/EpisodeDownloadCommands.h"

#include "core/AppSettings.h"
#include "core/Database.h"
#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "online/RssParse.h"
#include "platform/system/TextHelpers.h"

#include <cwctype>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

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

// Whether the folder's drive takes names that differ only in case for one name (vfat, exFAT, a
// case-folding folder): a name made there in small letters is then found in capitals. The drive
// alone knows, so it is asked with a file of our own, removed at once. False when the folder
// cannot be written, where no download lands either.
bool IgnoresCase(const std::wstring& folder)
{
    const std::string path = WideToUtf8(folder);
    if (path.empty() || path.back() != '/')
        return false;
    std::random_device random;
    const std::string name = ".larkspindle-case-" + std::to_string(random());
    const int file = ::open((path + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (file < 0)
        return false;
    ::close(file);
    std::string upper = name;
    for (char& c : upper)
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    struct stat info {};
    const bool found = ::lstat((path + upper).c_str(), &info) == 0;
    ::unlink((path + name).c_str());
    return found;
}

// A name as the folder's drive compares it.
std::wstring Compared(std::wstring name, bool ignoresCase)
{
    if (ignoresCase)
        for (wchar_t& c : name)
            c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return name;
}

// The names in the folder, a job's target included, read once per command, so that every name of
// an episode's title is found, also past a gap the user made by deleting a file: each as it is,
// by the name as the drive compares it.
std::map<std::wstring, std::wstring> TakenNames(const std::wstring& folder,
    const std::map<std::wstring, std::wstring>& queued, bool ignoresCase)
{
    std::map<std::wstring, std::wstring> names;
    if (DIR* entries = ::opendir(WideToUtf8(folder).c_str())) {
        while (const dirent* entry = ::readdir(entries)) {
            const std::wstring name = Utf8ToWide(entry->d_name);
            names.emplace(Compared(name, ignoresCase), name);
        }
        ::closedir(entries);
    }
    for (const auto& [path, url] : queued) {
        if (path.starts_with(folder) && path.find(L'/', folder.size()) == std::wstring::npos) {
            const std::wstring name = path.substr(folder.size());
            names.emplace(Compared(name, ignoresCase), name);
        }
    }
    return names;
}

// What a command knows while it plans.
struct PlanContext {
    std::wstring folder;
    bool ignoresCase = false;                    // IgnoresCase of the folder
    std::map<std::wstring, std::wstring> queued; // the manager's jobs: address by target
    std::map<std::wstring, std::wstring> taken;  // TakenNames
    std::set<std::wstring> usedNames;            // the names this plan gave so far, as compared
};

// The numbers of the episode's names that a file or a job holds, with whose episode each is.
std::map<int, std::optional<std::wstring>> HoldersOfNames(const PlanContext& context, const std::wstring& base,
    const std::wstring& extension)
{
    const std::wstring comparedBase = Compared(base, context.ignoresCase);
    const std::wstring comparedExtension = Compared(extension, context.ignoresCase);
    std::map<int, std::optional<std::wstring>> holders;
    for (auto name = context.taken.lower_bound(comparedBase);
         name != context.taken.end() && name->first.starts_with(comparedBase); ++name) {
        if (const int number = NumberOfName(name->first, comparedBase, comparedExtension); number > 0)
            holders.emplace(number, HolderOf(context.folder + name->second, context.queued));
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
        const std::wstring compared = Compared(name, context.ignoresCase);
        if ((holder != holders.end() && !holder->second->empty()) || context.usedNames.count(compared) != 0)
            continue;
        context.usedNames.insert(compared);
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
    context.ignoresCase = IgnoresCase(folder);
    context.taken = TakenNames(folder, context.queued, context.ignoresCase);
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
