#include "platform/audio/TimedOpen.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/audio/AudioLibrary.h"

namespace audio {
namespace {

using Clock = std::chrono::steady_clock;

// Past the deadline, the time FFmpeg gets to notice its interrupt and report; the caller then
// returns whatever FFmpeg is doing.
constexpr auto ReportGrace = std::chrono::milliseconds(200);

std::mutex openLock;
std::condition_variable openWake; // waits for a work's end or an abort
std::uint64_t abortCount = 0;     // guarded by openLock

std::int64_t NanosecondsOf(Clock::time_point at)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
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

} // namespace

int ReadInterrupted(void* interrupt)
{
    const auto* state = static_cast<const ReadInterrupt*>(interrupt);
    return state->stop || NanosecondsOf(Clock::now()) > state->deadlineNs ? 1 : 0;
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

OpenedDecoder OpenBeforeDeadline(const std::string& url, const OpenOptions& options, std::chrono::milliseconds timeout,
    bool abortable, int& error)
{
    auto interrupt = std::make_shared<ReadInterrupt>();
    // The work's result, which an abandoned work frees with itself.
    struct Outcome {
        std::unique_ptr<FfmpegDecoder> decoder;
        int error = BASS_OK;
    };
    auto outcome = std::make_shared<Outcome>();
    const auto open = [url, options, interrupt, outcome] {
        outcome->decoder = FfmpegDecoder::Open(url, options, ReadInterrupted, interrupt.get(), outcome->error);
        if (!outcome->decoder && ReadInterrupted(interrupt.get()))
            outcome->error = BASS_ERROR_TIMEOUT;
    };
    error = RunBeforeDeadline(open, interrupt, timeout, abortable);
    if (error != BASS_OK)
        return {};
    error = outcome->error;
    if (!outcome->decoder)
        return {};
    interrupt->deadlineNs = INT64_MAX;
    return {interrupt, std::move(outcome->decoder)};
}

void AbortTimedOpens()
{
    {
        std::lock_guard guard(openLock);
        ++abortCount;
    }
    openWake.notify_all();
}

} // namespace audio
