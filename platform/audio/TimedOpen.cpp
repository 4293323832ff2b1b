#include "platform/audio/TimedOpen.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include <pthread.h>
#include <time.h>

#include "platform/audio/AudioLibrary.h"

namespace audio {
namespace {

using Clock = std::chrono::steady_clock;

// Past the deadline, the time FFmpeg gets to notice its interrupt and report; the caller then
// returns whatever FFmpeg is doing.
constexpr auto ReportGrace = std::chrono::milliseconds(200);
// How often a wait on a local file's open looks at how its reads and work go.
constexpr auto WatchPeriod = std::chrono::milliseconds(100);

std::mutex openLock;
std::condition_variable openWake; // waits for a work's end or an abort
std::uint64_t abortCount = 0;     // guarded by openLock
thread_local bool fileOpensAbortable = false;

std::int64_t NanosecondsOf(Clock::time_point at)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

// The processor time a thread has used, user and system; zero when it cannot be read.
std::chrono::nanoseconds ProcessorTime(clockid_t clock)
{
    timespec used{};
    if (clock_gettime(clock, &used) != 0)
        return {};
    return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

// The work, then its end told to the waiting caller; the work's own data goes with this thread.
void RunAndTell(const std::function<void()>& work, const std::shared_ptr<bool>& finished)
{
    work();
    {
        std::lock_guard guard(openLock);
        *finished = true; // guarded by openLock
    }
    openWake.notify_all();
}

// An open's result, which an abandoned open frees with itself.
struct OpenOutcome {
    std::unique_ptr<FfmpegDecoder> decoder;
    int error = BASS_OK;
};

void OpenInto(OpenOutcome& outcome, const std::string& url, const OpenOptions& options, ReadInterrupt& interrupt)
{
    outcome.decoder = FfmpegDecoder::Open(url, options, ReadInterrupted, &interrupt, outcome.error);
    if (!outcome.decoder && ReadInterrupted(&interrupt))
        outcome.error = BASS_ERROR_TIMEOUT;
}

// The decoder of an open that ended in time (waited BASS_OK), its deadline lifted; error becomes
// the open's own.
OpenedDecoder TakeOpened(OpenOutcome& outcome, const std::shared_ptr<ReadInterrupt>& interrupt, int& error)
{
    if (error != BASS_OK)
        return {};
    error = outcome.error;
    if (!outcome.decoder)
        return {};
    interrupt->deadlineNs = INT64_MAX;
    return {interrupt, std::move(outcome.decoder)};
}

} // namespace

int ReadInterrupted(void* interrupt)
{
    auto* state = static_cast<ReadInterrupt*>(interrupt);
    const std::int64_t now = NanosecondsOf(Clock::now());
    state->lastAskNs = now;
    return state->stop || now > state->deadlineNs ? 1 : 0;
}

int RunBeforeDeadline(std::function<void()> work, const std::shared_ptr<ReadInterrupt>& interrupt,
    std::chrono::milliseconds timeout, bool abortable)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    interrupt->deadlineNs = NanosecondsOf(deadline);
    auto finished = std::make_shared<bool>(false);
    std::unique_lock lock(openLock);
    const std::uint64_t aborts = abortCount;
    try {
        std::thread(RunAndTell, std::move(work), finished).detach();
    } catch (const std::system_error&) {
        return BASS_ERROR_MEM;
    }
    openWake.wait_until(lock, deadline + ReportGrace,
        [&] { return *finished || (abortable && abortCount != aborts); });
    if (*finished)
        return BASS_OK;
    interrupt->stop = true;
    return BASS_ERROR_TIMEOUT;
}

int RunWhileReading(std::function<void()> work, const std::shared_ptr<ReadInterrupt>& interrupt)
{
    const bool abortable = fileOpensAbortable;
    interrupt->lastAskNs = NanosecondsOf(Clock::now());
    auto finished = std::make_shared<bool>(false);
    std::unique_lock lock(openLock);
    const std::uint64_t aborts = abortCount;
    clockid_t workClock{};
    bool clocked = false;
    try {
        std::thread thread(RunAndTell, std::move(work), finished);
        clocked = pthread_getcpuclockid(thread.native_handle(), &workClock) == 0;
        thread.detach();
    } catch (const std::system_error&) {
        return BASS_ERROR_MEM;
    }
    const auto ended = [&] { return *finished || (abortable && abortCount != aborts); };
    // The work's thread still runs while it has not said it finished, which it says under openLock,
    // so its clock can be read.
    while (!openWake.wait_for(lock, WatchPeriod, ended)) {
        const auto quiet = Clock::now().time_since_epoch() - std::chrono::nanoseconds(interrupt->lastAskNs.load());
        if (quiet > FileStallTimeout || (clocked && ProcessorTime(workClock) > FileOpenWorkLimit))
            break;
    }
    if (*finished)
        return BASS_OK;
    interrupt->stop = true;
    return BASS_ERROR_TIMEOUT;
}

OpenedDecoder OpenBeforeDeadline(const std::string& url, const OpenOptions& options, std::chrono::milliseconds timeout,
    bool abortable, int& error)
{
    auto interrupt = std::make_shared<ReadInterrupt>();
    auto outcome = std::make_shared<OpenOutcome>();
    const auto open = [url, options, interrupt, outcome] { OpenInto(*outcome, url, options, *interrupt); };
    error = RunBeforeDeadline(open, interrupt, timeout, abortable);
    return TakeOpened(*outcome, interrupt, error);
}

OpenedDecoder OpenWhileReading(const std::string& url, const OpenOptions& options, std::function<int()> check,
    int& error)
{
    auto interrupt = std::make_shared<ReadInterrupt>();
    auto outcome = std::make_shared<OpenOutcome>();
    const auto open = [url, options, check = std::move(check), interrupt, outcome] {
        outcome->error = check();
        if (outcome->error == BASS_OK)
            OpenInto(*outcome, url, options, *interrupt);
    };
    error = RunWhileReading(open, interrupt);
    return TakeOpened(*outcome, interrupt, error);
}

void AbortTimedOpens()
{
    {
        std::lock_guard guard(openLock);
        ++abortCount;
    }
    openWake.notify_all();
}

void SetOpensAbortable(bool abortable)
{
    fileOpensAbortable = abortable;
}

} // namespace audio
