#include "online/ReleaseCheck.h"

#include "core/WindowPort.h"

#include <chrono>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// Detached check threads may still run while the program exits, so the state they touch is
// never destroyed.
struct CheckState {
    std::mutex lock;
    UpdateServices services;               // guarded by lock
    std::map<int, CheckedRelease> checked; // guarded by lock: results the window has not taken
    int lastSerial = 0;                    // guarded by lock
};

CheckState& CheckInProgress()
{
    static CheckState* state = new CheckState;
    return *state;
}

int KeepResult(CheckedRelease result)
{
    CheckState& state = CheckInProgress();
    std::lock_guard lock(state.lock);
    const int serial = ++state.lastSerial;
    state.checked.emplace(serial, std::move(result));
    return serial;
}

// The result is kept only for the window that asked.
void UpdateCheckThread(std::uint64_t window, bool silent)
{
    CheckedRelease result{CheckForUpdate(CurrentBuild()), silent};
    if (WindowPortSerial() == window)
        QueueWindowMessageTo(window, WindowMessage::UpdateChecked, KeepResult(std::move(result)));
}

} // namespace

UpdateServices CurrentUpdateServices()
{
    std::lock_guard lock(CheckInProgress().lock);
    return CheckInProgress().services;
}

void SetUpdateServices(UpdateServices services)
{
    std::lock_guard lock(CheckInProgress().lock);
    CheckInProgress().services = std::move(services);
}

std::string HttpGetReleases(const UpdateServices& from)
{
    if (from.releasesApi.rfind("https://", 0) != 0)
        return {};
    HttpRequest request;
    request.url = from.releasesApi + ReleasesPath;
    request.headers = {"Accept: application/vnd.github.v3+json"};
    request.limits = from.limits;
    request.httpsOnly = true; // the answer names the files that will be installed
    // As on the service, an error document is read like any answer: it holds no release list.
    HttpResponse response = HttpPerform(request);
    return response.error == HttpError::None ? std::move(response.body) : std::string();
}

ReleaseInfo CheckForUpdate(const RunningBuild& build)
{
    const std::string body = HttpGetReleases(CurrentUpdateServices());
    if (body.empty()) {
        ReleaseInfo info;
        info.error = "Failed to connect to GitHub. Please check your internet connection.";
        return info;
    }
    return ReadLatestRelease(body, build);
}

void StartUpdateCheckThread(bool silent)
{
    try {
        std::thread(UpdateCheckThread, WindowPortSerial(), silent).detach();
    } catch (const std::system_error&) {
        // No thread, no report: the user may ask again.
    }
}

void StartDelayedUpdateCheck()
{
    try {
        std::thread([window = WindowPortSerial()] {
            std::this_thread::sleep_for(std::chrono::milliseconds(3000));
            if (WindowPortSerial() == window)
                UpdateCheckThread(window, true);
        }).detach();
    } catch (const std::system_error&) {
    }
}

std::optional<CheckedRelease> TakeCheckedRelease(int serial)
{
    CheckState& state = CheckInProgress();
    std::lock_guard lock(state.lock);
    const auto it = state.checked.find(serial);
    if (it == state.checked.end())
        return std::nullopt;
    CheckedRelease result = std::move(it->second);
    state.checked.erase(it);
    return result;
}
