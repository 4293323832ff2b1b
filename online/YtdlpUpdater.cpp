/*
 * Runs a background check that fetches yt-dlp's latest release record and compares its tag with
 * the one stored in settings. When they differ or the local copy is not a regular file, it
 * downloads the release's yt-dlp into the local data folder, verified against the SHA-256 from the
 * release's sums. StartYtdlpUpdate copies the current services into one thread that first waits
 * delayMs; StopYtdlpUpdate sets the shared stop flag, wakes that wait and joins. The same flag
 * reaches every HTTP step, and a failure while it is set is reported as Stopped.
 */
#include "online/YtdlpUpdater.h"

#include "core/AppSettings.h"
#include "core/SettingsStore.h"
#include "online/JsonDepth.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ReleaseDigests.h"
#include "platform/system/ProgramFolders.h"
#include "platform/system/TextHelpers.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

constexpr char LatestReleasePath[] = "/repos/yt-dlp/yt-dlp/releases/latest";
constexpr char LatestDownloadPath[] = "/yt-dlp/yt-dlp/releases/latest/download/yt-dlp";
constexpr char AssetName[] = "yt-dlp";
constexpr std::wstring_view YouTube = L"YouTube";
constexpr std::wstring_view VersionKey = L"YtdlpVersion";

std::mutex UpdateServicesLock;
YtdlpUpdateServices ActiveUpdateServices; // guarded by UpdateServicesLock

// The updater thread and what ends it early.
std::mutex ThreadLock;
std::thread Updater;             // guarded by ThreadLock
// Read by the worker's HTTP calls and by WaitForStart's predicate; StopYtdlpUpdate sets it under
// WaitLock, so the wake-up cannot fall between a check of the predicate and the wait.
std::atomic<bool> StopRequested{false};
std::mutex WaitLock;
std::condition_variable WaitEnded;

YtdlpUpdateResult Result(YtdlpUpdateOutcome outcome, std::string reason)
{
    return YtdlpUpdateResult{outcome, std::move(reason)};
}

struct LatestRelease {
    std::string tag;
    std::vector<ReleaseAsset> assets;
};

// The latest release's record, read with a JSON parser; an empty tag when there is none.
LatestRelease FetchLatestRelease(const YtdlpUpdateServices& services, const std::atomic<bool>& stop, std::string& why)
{
    HttpLimits limits;
    limits.connectSeconds = services.limits.connectSeconds;
    limits.lowSpeedSeconds = services.limits.lowSpeedSeconds;
    // Only the connect and low-speed limits come from the services; the record gets a fixed 60 s
    // in all and a body of at most 4 << 20 = 4,194,304 bytes.
    limits.totalSeconds = 60;
    limits.maxBodyBytes = 4u << 20;
    const HttpResponse answer = HttpsGet(services.releasesApiHost + LatestReleasePath, {}, limits, &stop);
    LatestRelease release;
    if (!answer.Ok()) {
        // A transport error's own text wins; otherwise the HTTP status goes into the reason, e.g.
        // "the releases API answered 403".
        why = answer.errorText.empty() ? "the releases API answered " + std::to_string(answer.status) : answer.errorText;
        return release;
    }
    const nlohmann::json record = ParseAnswerJson(answer.body);
    const auto tag = record.is_object() ? record.find("tag_name") : record.end();
    if (!record.is_object() || tag == record.end() || !tag->is_string() || tag->get<std::string>().empty()) {
        why = "the releases API named no tag";
        return release;
    }
    release.tag = tag->get<std::string>();
    release.assets = ReleaseAssets(record);
    return release;
}

bool IsFile(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Downloads and checks the new copy beside the target, then renames it over the target.
YtdlpUpdateResult Install(const YtdlpUpdateServices& services, const std::string& sha256, const std::string& target,
    const std::atomic<bool>& stop)
{
    DownloadRequest request;
    request.url = services.releasesWebHost + LatestDownloadPath;
    request.fileName = AssetName;
    request.parentFolder = std::filesystem::path(target).parent_path().string();
    request.limits = services.limits;
    // Answers false as soon as stop is set; the byte counts are not used.
    request.progress = [&stop](std::uint64_t, std::uint64_t) { return !stop.load(); };
    DownloadResult download = DownloadVerifiedFile(request, sha256);
    if (!download.Ok())
        return Result(stop ? YtdlpUpdateOutcome::Stopped : YtdlpUpdateOutcome::Failed, download.errorText);
    // The verified file lies in the target's own folder, so rename replaces the old copy in one
    // step; if chmod or rename fails, the old copy stays where it was.
    if (chmod(download.file.Path().c_str(), 0755) != 0 || std::rename(download.file.Path().c_str(), target.c_str()) != 0)
        return Result(YtdlpUpdateOutcome::Failed, "cannot put the new yt-dlp in place of " + target);
    return Result(YtdlpUpdateOutcome::Installed, {});
}

// Sleeps for the delay unless the program ends first; true when it is time to check.
bool WaitForStart(int delayMs)
{
    std::unique_lock<std::mutex> lock(WaitLock);
    // wait_for with a predicate returns the predicate's value, so a stop (even one set before the
    // wait began) gives false and an elapsed delay gives true.
    return !WaitEnded.wait_for(lock, std::chrono::milliseconds(delayMs), [] { return StopRequested.load(); });
}

} // namespace

YtdlpUpdateServices CurrentYtdlpUpdateServices()
{
    std::lock_guard<std::mutex> guard(UpdateServicesLock);
    return ActiveUpdateServices;
}

void SetYtdlpUpdateServices(YtdlpUpdateServices services)
{
    std::lock_guard<std::mutex> guard(UpdateServicesLock);
    ActiveUpdateServices = std::move(services);
}

YtdlpUpdateResult YtdlpUpdateThread(const YtdlpUpdateServices& services, const std::atomic<bool>& stop)
{
    std::string why;
    const LatestRelease release = FetchLatestRelease(services, stop, why);
    if (release.tag.empty())
        return Result(stop ? YtdlpUpdateOutcome::Stopped : YtdlpUpdateOutcome::Failed, why);
    const std::wstring stored = ReadSettingText(YouTube, VersionKey, L"", 63);
    const std::wstring folder = LocalDataFolder();
    if (folder.empty())
        return Result(YtdlpUpdateOutcome::Failed, "no folder for the program's own yt-dlp");
    const std::string target = WideToUtf8(folder) + "/" + AssetName;
    // Both must hold: a matching tag with the copy deleted still leads to a new download.
    if (Utf8ToWide(release.tag) == stored && IsFile(target))
        return Result(YtdlpUpdateOutcome::Current, {});
    const DigestLookup digest = FindSumsSha256(release.assets, AssetName, &stop);
    if (!digest.Ok())
        return Result(stop ? YtdlpUpdateOutcome::Stopped : YtdlpUpdateOutcome::Failed, digest.errorText);
    YtdlpUpdateResult installed = Install(services, digest.sha256, target, stop);
    // The path setting and the stored tag change only after a successful rename, so a failed or
    // stopped run leaves the next start comparing against the old tag.
    if (installed.outcome == YtdlpUpdateOutcome::Installed) {
        ReplaceYtdlpPath(Utf8ToWide(target));
        WriteSettingText(YouTube, VersionKey, Utf8ToWide(release.tag));
    }
    return installed;
}

void StartYtdlpUpdate()
{
    std::lock_guard<std::mutex> guard(ThreadLock);
    // Updater stays joinable after its thread has finished until StopYtdlpUpdate joins it, so one
    // check runs per program run.
    if (Updater.joinable())
        return;
    // Cleared before the thread exists, so a start that follows a stop does not end at once.
    StopRequested = false;
    const YtdlpUpdateServices services = CurrentYtdlpUpdateServices();
    // Nothing is shown or spoken, whatever happens: the result is only for tests.
    Updater = std::thread([services] {
        if (WaitForStart(services.delayMs))
            YtdlpUpdateThread(services, StopRequested);
    });
}

void StopYtdlpUpdate()
{
    // Holding ThreadLock keeps a concurrent StartYtdlpUpdate from replacing Updater while it is
    // being joined.
    std::lock_guard<std::mutex> guard(ThreadLock);
    {
        std::lock_guard<std::mutex> wait(WaitLock);
        StopRequested = true;
    }
    WaitEnded.notify_all();
    if (Updater.joinable())
        Updater.join();
}
