/*
 * Opens URL streams through FFmpeg, with one deadline taken from the configured net time-out. A
 * single slot guarded by keptLock holds at most one connection. OpenUrl first takes that slot for
 * its URL and otherwise opens anew. It puts back a connection that an AAC-only open turned down,
 * so the next open of that URL can reuse it. Each function that empties the slot moves its content
 * into a local first, so the old connection is closed only after the lock is released.
 */
#include "platform/audio/UrlOpen.h"

#include <chrono>
#include <mutex>
#include <string>

#include "platform/audio/AudioConfig.h"
#include "platform/audio/AudioLibrary.h"

namespace audio {
namespace {

using Clock = std::chrono::steady_clock;

// A connection kept by an AAC-only open serves the next open of its URL this long.
constexpr auto KeptFor = std::chrono::seconds(10);

struct KeptUrl {
    std::string url;
    OpenedDecoder opened;
    Clock::time_point at;
};
std::mutex keptLock;
KeptUrl kept; // guarded by keptLock

OpenOptions UrlOptions()
{
    const AudioConfig& config = Config();
    // FFmpeg reads these time-outs in microseconds, so 5000 ms becomes "5000000"; widening to 64
    // bits before multiplying keeps the product from overflowing.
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

OpenedDecoder OpenAnew(const std::string& url, int& error)
{
    const std::chrono::milliseconds timeout(Config().netTimeoutMs.load());
    return OpenBeforeDeadline(url, UrlOptions(), timeout, true, error);
}

// The kept connection when it is for url and fresh; any other is closed.
OpenedDecoder TakeKept(const std::string& url)
{
    KeptUrl taken;
    {
        std::lock_guard guard(keptLock);
        taken = std::move(kept);
        kept = {};
    }
    // A slot that is stale or for another URL is closed when taken leaves scope, outside the lock.
    if (taken.url == url && Clock::now() - taken.at < KeptFor)
        return std::move(taken.opened);
    return {};
}

} // namespace

OpenedDecoder OpenUrl(const char* url, bool aacOnly, int& error)
{
    OpenedDecoder opened = TakeKept(url);
    error = BASS_OK;
    if (!opened.decoder)
        opened = OpenAnew(url, error);
    if (!opened.decoder)
        return {};
    if (aacOnly && !opened.decoder->IsAac()) {
        // Whatever the slot held before is closed when previous leaves scope, after the guard has
        // unlocked.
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
    // Declared before the guard, so it is destroyed, and its connection closed, after the guard
    // unlocks.
    KeptUrl dropped;
    std::lock_guard guard(keptLock);
    dropped = std::move(kept);
    kept = {};
}

} // namespace audio

using namespace audio;

void BASS_StreamAbortURLOpens()
{
    AbortTimedOpens();
}

void BASS_SetThreadFileOpensAbortable(bool abortable)
{
    SetOpensAbortable(abortable);
}
