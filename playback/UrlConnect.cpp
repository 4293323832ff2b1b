/*
 * Each start runs one open on its own worker thread with a fresh ConnectState. The worker stores
 * its result there under the lock, wakes any waiter and queues WindowMessage::UrlOpened with its
 * serial. The user-interface thread then claims the result by that serial, and only the serial
 * that is still current gets it back. A superseded worker stays in workers until its message
 * arrives or the next start, and is then joined and its stream freed. Cancels mark every worker
 * superseded and abort pending opens; EndUrlConnects also waits for and joins them all.
 */
#include "playback/UrlConnect.h"

#include "core/WindowPort.h"
#include "platform/audio/AudioLibrary.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr std::uint32_t UrlFlags = BASS_STREAM_STATUS | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT;
// The third and fourth attempts add BASS_STREAM_BLOCK, after both creators failed without it.
constexpr std::uint32_t BlockingUrlFlags = UrlFlags | BASS_STREAM_BLOCK;
// How often EndUrlConnects repeats the abort: an open that began just after one is ended by the next.
constexpr auto AbortRepeat = std::chrono::milliseconds(20);

// What one worker shares with the user-interface thread.
struct ConnectState {
    // Atomic because the user-interface thread sets it without the lock while the worker reads it
    // between attempts.
    std::atomic<bool> superseded{false};
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;    // guarded by lock
    UrlConnectResult result;  // guarded by lock
};

struct Worker {
    int serial = 0;
    std::shared_ptr<ConnectState> state;
    std::thread thread;
};

// User-interface thread only.
std::vector<Worker> workers;
int lastSerial = 0;
int currentSerial = 0; // 0: no connect is current

// Errors about the address or the network end the open at once; only a stream the first kind
// of attempt cannot decode is tried another way.
bool IsNetworkError(int code)
{
    return code == BASS_ERROR_FILEOPEN || code == BASS_ERROR_SSL || code == BASS_ERROR_NONET ||
        code == BASS_ERROR_TIMEOUT || code == BASS_ERROR_NONAME || code == BASS_ERROR_REFUSED;
}

// Tries the AAC creator, then the general one, first without and then with blocking, returning the
// first stream made. For example, when the AAC creator cannot decode the stream and the general
// one can, the second attempt's stream is returned. A network error stops the tries and is
// returned with stream 0. A superseded connect reports a timeout.
UrlConnectResult CreateUrlStream(const std::string& url, const ConnectState& state)
{
    using Create = std::uint32_t (*)(const char*, std::uint32_t, std::uint32_t, DOWNLOADPROC*, void*);
    struct Attempt {
        Create create;
        std::uint32_t flags;
    };
    const std::array<Attempt, 4> attempts = {{{BASS_AAC_StreamCreateURL, UrlFlags}, {BASS_StreamCreateURL, UrlFlags},
        {BASS_AAC_StreamCreateURL, BlockingUrlFlags}, {BASS_StreamCreateURL, BlockingUrlFlags}}};
    UrlConnectResult result;
    for (const Attempt& attempt : attempts) {
        if (state.superseded)
            return {0, BASS_ERROR_TIMEOUT};
        result.stream = attempt.create(url.c_str(), 0, attempt.flags, nullptr, nullptr);
        if (result.stream != 0)
            return result;
        result.error = BASS_ErrorGetCode();
        if (IsNetworkError(result.error))
            break;
    }
    return result;
}

void RunOpen(const std::shared_ptr<ConnectState>& state, const std::function<UrlConnectResult()>& open, int serial)
{
    // Lets the library's abort calls, made by CancelUrlConnect and WaitUntilFinished, end the
    // opens this thread makes.
    BASS_SetThreadFileOpensAbortable(true);
    const UrlConnectResult result = open();
    {
        std::lock_guard guard(state->lock);
        state->result = result;
        state->finished = true;
    }
    state->done.notify_all();
    QueueWindowMessage(WindowMessage::UrlOpened, serial);
}

bool IsFinished(ConnectState& state)
{
    std::lock_guard guard(state.lock);
    return state.finished;
}

// Joins a finished worker and frees the stream it made.
void Retire(Worker& worker)
{
    if (worker.thread.joinable())
        worker.thread.join();
    BASS_StreamFree(worker.state->result.stream);
}

void RetireFinishedSuperseded()
{
    // The current worker and unfinished ones move to the front; finished superseded ones go to the
    // tail, where joining does not block long before they are freed and erased.
    const auto retired = std::partition(workers.begin(), workers.end(),
        [](Worker& w) { return w.serial == currentSerial || !IsFinished(*w.state); });
    std::for_each(retired, workers.end(), Retire);
    workers.erase(retired, workers.end());
}

void WaitUntilFinished(ConnectState& state)
{
    std::unique_lock lock(state.lock);
    while (!state.finished) {
        BASS_StreamAbortURLOpens();
        state.done.wait_for(lock, AbortRepeat);
    }
}

int StartOpenWorker(std::function<UrlConnectResult(const ConnectState&)> open)
{
    CancelUrlConnect();
    RetireFinishedSuperseded();
    Worker worker{++lastSerial, std::make_shared<ConnectState>(), {}};
    // When no thread can be made, the result is set here as an out-of-memory error and the message
    // is queued anyway. That way the caller still receives a UrlOpened for this serial.
    try {
        worker.thread = std::thread(RunOpen, worker.state,
            [open = std::move(open), state = worker.state.get()] { return open(*state); }, worker.serial);
    } catch (const std::system_error&) {
        worker.state->result = {0, BASS_ERROR_MEM};
        worker.state->finished = true;
        QueueWindowMessage(WindowMessage::UrlOpened, worker.serial);
    }
    // Any earlier connect was cancelled above, so this serial is now the only current one.
    currentSerial = worker.serial;
    workers.push_back(std::move(worker));
    return currentSerial;
}

} // namespace

int StartUrlConnect(std::string url)
{
    return StartOpenWorker([url = std::move(url)](const ConnectState& state) { return CreateUrlStream(url, state); });
}

int StartFileOpen(std::function<UrlConnectResult()> open)
{
    return StartOpenWorker([open = std::move(open)](const ConnectState&) { return open(); });
}

std::optional<UrlConnectResult> TakeUrlConnectResult(int serial)
{
    const auto found = std::find_if(workers.begin(), workers.end(), [serial](const Worker& w) { return w.serial == serial; });
    if (found == workers.end() || !IsFinished(*found->state))
        return std::nullopt;
    Worker worker = std::move(*found);
    workers.erase(found);
    // A late result of a superseded connect is discarded; Retire frees its stream so it never
    // plays.
    if (serial != currentSerial) {
        Retire(worker);
        return std::nullopt;
    }
    // Cleared so that IsUrlConnectPending turns false once the result is taken.
    currentSerial = 0;
    if (worker.thread.joinable())
        worker.thread.join();
    return worker.state->result;
}

bool IsUrlConnectPending()
{
    return currentSerial != 0;
}

void WaitForOpenEnd(int serial)
{
    const auto found = std::find_if(workers.begin(), workers.end(), [serial](const Worker& w) { return w.serial == serial; });
    if (found == workers.end())
        return;
    std::unique_lock lock(found->state->lock);
    // Unlike WaitUntilFinished, this issues no abort, so it lasts as long as the open does.
    found->state->done.wait(lock, [&] { return found->state->finished; });
}

void CancelUrlConnect()
{
    for (Worker& worker : workers)
        worker.state->superseded = true;
    // With no current serial, TakeUrlConnectResult hands back no result; the workers stay listed
    // until they finish.
    currentSerial = 0;
    BASS_StreamAbortURLOpens();
}

void EndUrlConnects()
{
    CancelUrlConnect();
    // Each worker is finished before Retire, so its join does not wait on a server.
    for (Worker& worker : workers) {
        WaitUntilFinished(*worker.state);
        Retire(worker);
    }
    workers.clear();
}
