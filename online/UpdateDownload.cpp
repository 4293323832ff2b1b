#include "online/UpdateDownload.h"

#include "core/WindowPort.h"
#include "online/JsonDepth.h"
#include "online/ReleaseCheck.h"
#include "platform/net/HttpsDownload.h"
#include "platform/net/ReleaseDigests.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// The download thread is detached and may still run while the program exits, so what it
// touches is never destroyed.
struct DownloadState {
    std::mutex lock;
    bool running = false;                  // guarded by lock: a download thread exists
    std::optional<DownloadedUpdate> ready; // guarded by lock: what UpdateDownloaded announced
    std::string error;                     // guarded by lock: why the last download failed
};

DownloadState& DownloadInProgress()
{
    static DownloadState* state = new DownloadState;
    return *state;
}

struct DownloadJob {
    std::string url;
    std::string assetName;
    bool isInstaller = false;
    std::string release; // the release record, for the asset's digest
    std::shared_ptr<UpdateProgress> progress;
    std::uint64_t window = 0; // the window port serial the download reports to
};

// One name for the download and what installs it: milliseconds since the system started and the
// process id, in hexadecimal.
std::string UpdateTempSuffix()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const unsigned long long ticks = static_cast<unsigned long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, "%llx%x", ticks, static_cast<unsigned>(getpid()));
    return suffix;
}

std::string DownloadFileName(bool isInstaller)
{
    return isInstaller ? "Larkspindle-Setup-" + UpdateTempSuffix() + ".deb"
                       : "Larkspindle-update-" + UpdateTempSuffix() + ".tar.gz";
}

std::string AssetNameOf(const std::vector<ReleaseAsset>& assets, const std::string& url)
{
    const auto it = std::find_if(assets.begin(), assets.end(), [&](const ReleaseAsset& a) { return a.downloadUrl == url; });
    return it == assets.end() ? std::string() : it->name;
}

DownloadRequest RequestFor(const DownloadJob& job, const UpdateServices& services)
{
    DownloadRequest request;
    request.url = job.url;
    request.fileName = DownloadFileName(job.isInstaller);
    request.parentFolder = services.downloadFolder;
    request.limits = services.downloadLimits;
    // Servers that stream the file name no length; the release's SHA-256 vouches for it whole.
    request.limits.lengthRequired = false;
    request.progress = [progress = job.progress, window = job.window](std::uint64_t done, std::uint64_t total) {
        progress->downloaded = done;
        progress->total = total;
        QueueWindowMessageTo(window, WindowMessage::UpdateProgress);
        return !progress->cancelled.load();
    };
    return request;
}

DownloadResult Fetch(const DownloadJob& job)
{
    const UpdateServices services = CurrentUpdateServices();
    const nlohmann::json release = ParseAnswerJson(job.release);
    const DigestLookup digest = FindAssetSha256(ReleaseAssets(release), job.assetName, &job.progress->cancelled);
    if (!digest.Ok()) {
        DownloadResult refused;
        refused.error = DownloadError::NoDigest;
        refused.errorText = digest.errorText;
        return refused;
    }
    return DownloadVerifiedFile(RequestFor(job, services), digest.sha256);
}

void Finish(const DownloadJob& job, DownloadResult& result, bool cancelled)
{
    DownloadState& state = DownloadInProgress();
    std::lock_guard lock(state.lock);
    state.running = false;
    if (cancelled) {
        // Cancelled once the last piece had arrived: the file stays, nothing is installed.
        result.file.Keep();
        return;
    }
    if (result.Ok()) {
        state.ready = DownloadedUpdate{job.isInstaller, result.file.Path()};
        result.file.Keep();
        QueueWindowMessageTo(job.window, WindowMessage::UpdateDownloaded);
    } else {
        state.error = result.errorText;
        QueueWindowMessageTo(job.window, WindowMessage::UpdateDownloadFailed);
    }
}

void UpdateDownloadThread(const DownloadJob& job)
{
    DownloadResult result = Fetch(job);
    const bool cancelled = job.progress->cancelled.load();
    QueueWindowMessageTo(job.window, WindowMessage::UpdateDownloadEnded, result.Ok() ? 1 : 0);
    // The progress display closes before an installation or an error box appears.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Finish(job, result, cancelled);
}

} // namespace

int UpdateProgressPercent(std::uint64_t downloaded, std::uint64_t total)
{
    if (total == 0)
        return 0;
    return static_cast<int>(std::min<std::uint64_t>(downloaded, total) * 100 / total);
}

UpdateDownloadStart StartUpdateDownload(const ReleaseInfo& release, bool installedCopy,
    std::shared_ptr<UpdateProgress> progress)
{
    DownloadJob job;
    job.isInstaller = (installedCopy && !release.installerUrl.empty()) || release.zipUrl.empty();
    job.url = job.isInstaller ? release.installerUrl : release.zipUrl;
    job.release = release.release;
    job.progress = std::move(progress);
    job.window = WindowPortSerial();
    const nlohmann::json record = ParseAnswerJson(release.release);
    job.assetName = AssetNameOf(ReleaseAssets(record), job.url);
    if (job.url.empty() || job.assetName.empty())
        return UpdateDownloadStart::NoFile;
    DownloadState& state = DownloadInProgress();
    std::lock_guard lock(state.lock);
    if (state.running)
        return UpdateDownloadStart::AlreadyRunning;
    try {
        std::thread(UpdateDownloadThread, std::move(job)).detach();
    } catch (const std::system_error&) {
        return UpdateDownloadStart::NoThread;
    }
    state.running = true;
    state.ready.reset();
    return UpdateDownloadStart::Started;
}

std::optional<DownloadedUpdate> TakeDownloadedUpdate()
{
    DownloadState& state = DownloadInProgress();
    std::lock_guard lock(state.lock);
    return std::exchange(state.ready, std::nullopt);
}

std::string LastUpdateDownloadError()
{
    std::lock_guard lock(DownloadInProgress().lock);
    return DownloadInProgress().error;
}
