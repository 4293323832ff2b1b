#include "platform/audio/UrlOpen.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "platform/audio/AudioConfig.h"
#include "platform/audio/AudioLibrary.h"

namespace audio {
namespace {

using Clock = std::chrono::steady_clock;

// A connection kept by an AAC-only open serves the next open of its URL this long.
constexpr auto KeptFor = std::chrono::seconds(10);
// Past the deadline, the time FFmpeg gets to notice its interrupt and report; the caller then
// returns whatever FFmpeg is doing.
constexpr auto ReportGrace = std::chrono::milliseconds(200);

struct PendingOpen {
    bool finished = false;  // guarded by openLock
    bool abandoned = false; // guarded by openLock: the caller returned; the thread frees its result
    OpenedUrl result;       // guarded by openLock
    int error = BASS_OK;    // guarded by openLock
};

std::mutex openLock;
std::condition_variable openWake; // pending opens wait here for their thread or an abort
std::uint64_t abortCount = 0;     // guarded by openLock

struct KeptUrl {
    std::string url;
    OpenedUrl opened;
    Clock::time_point at;
};
std::mutex keptLock;
KeptUrl kept; // guarded by keptLock

std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

OpenOptions UrlOptions()
{
    const AudioConfig& config = Config();
    std::string timeout = std::to_string(std::uint64_t{config.netTimeoutMs} * 1000);
    return {
        {"protocol_whitelist", "http,https,tls,tcp,crypto,hls"},
        {"user_agent", NetAgent()},
        {"rw_timeout", timeout},
        {"timeout", timeout},
        {"icy", "1"},
        {"tls_verify", "1"}, // FFmpeg leaves TLS peers unchecked otherwise
    };
}

void RunOpen(const std::shared_ptr<PendingOpen>& pending, const std::string& url,
    const std::shared_ptr<NetInterrupt>& interrupt)
{
    int error = BASS_OK;
    auto decoder = FfmpegDecoder::Open(url, UrlOptions(), NetInterrupted, interrupt.get(), error);
    if (!decoder && NetInterrupted(interrupt.get()))
        error = BASS_ERROR_TIMEOUT;
    std::unique_ptr<FfmpegDecoder> unused; // closed after the lock is let go
    {
        std::lock_guard guard(openLock);
        if (pending->abandoned) {
            unused = std::move(decoder);
        } else {
            pending->result = {std::move(decoder), interrupt};
            pending->error = error;
            pending->finished = true;
        }
    }
    openWake.notify_all();
}

OpenedUrl OpenAnew(const std::string& url, int& error)
{
    auto interrupt = std::make_shared<NetInterrupt>();
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(Config().netTimeoutMs.load());
    interrupt->deadlineNs = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
    auto pending = std::make_shared<PendingOpen>();
    std::unique_lock lock(openLock);
    const std::uint64_t aborts = abortCount;
    try {
        std::thread([pending, url, interrupt] { RunOpen(pending, url, interrupt); }).detach();
    } catch (const std::system_error&) {
        error = BASS_ERROR_MEM;
        return {};
    }
    openWake.wait_until(lock, deadline + ReportGrace, [&] { return pending->finished || abortCount != aborts; });
    if (!pending->finished) {
        pending->abandoned = true;
        interrupt->stop = true;
        error = BASS_ERROR_TIMEOUT;
        return {};
    }
    error = pending->error;
    if (pending->result.decoder)
        interrupt->deadlineNs = INT64_MAX; // from here on each read has its own time-out
    return std::move(pending->result);
}

// The kept connection when it is for url and fresh; any other is closed.
OpenedUrl TakeKept(const std::string& url)
{
    KeptUrl taken;
    {
        std::lock_guard guard(keptLock);
        taken = std::move(kept);
        kept = {};
    }
    if (taken.url == url && Clock::now() - taken.at < KeptFor)
        return std::move(taken.opened);
    return {};
}

} // namespace

int NetInterrupted(void* interrupt)
{
    const auto* state = static_cast<const NetInterrupt*>(interrupt);
    return state->stop || NowNs() > state->deadlineNs ? 1 : 0;
}

OpenedUrl OpenUrl(const char* url, bool aacOnly, int& error)
{
    OpenedUrl opened = TakeKept(url);
    error = BASS_OK;
    if (!opened.decoder)
        opened = OpenAnew(url, error);
    if (!opened.decoder)
        return {};
    if (aacOnly && !opened.decoder->IsAac()) {
        KeptUrl previous;
        {
            std::lock_guard guard(keptLock);
            previous = std::move(kept);
            kept = {url, std::move(opened), Clock::now()};
        }
        error = BASS_ERROR_FILEFORM;
        return {};
    }
    return opened;
}

void DropKeptUrl()
{
    KeptUrl dropped;
    std::lock_guard guard(keptLock);
    dropped = std::move(kept);
    kept = {};
}

} // namespace audio

using namespace audio;

void BASS_StreamAbortURLOpens()
{
    {
        std::lock_guard guard(openLock);
        ++abortCount;
    }
    openWake.notify_all();
}
