#include "platform/speech/ScreenReader.h"

#include "platform/system/TextHelpers.h"

#include <libspeechd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <pthread.h>

namespace {

// User-interface thread only.
SPDConnection* Connection = nullptr;
// When the last open failed; the service may appear later (a screen reader started after the
// program, or a restarted service), so the open is tried again once this much time has passed.
std::chrono::steady_clock::time_point LastFailedOpen;
bool OpenFailed = false;
constexpr std::chrono::seconds OpenRetryInterval{3};

// libspeechd writes to its socket with write(), so a service that went away would raise SIGPIPE
// and end the program. The signal is blocked on this thread for the call and a pending one is
// consumed before the mask is restored.
class SigpipeGuard {
public:
    SigpipeGuard()
    {
        sigset_t pipeOnly;
        sigemptyset(&pipeOnly);
        sigaddset(&pipeOnly, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous_);
    }
    ~SigpipeGuard()
    {
        sigset_t pending;
        sigpending(&pending);
        if (!wasPending_ && sigismember(&pending, SIGPIPE) == 1) {
            sigset_t pipeOnly;
            sigemptyset(&pipeOnly);
            sigaddset(&pipeOnly, SIGPIPE);
            const timespec noWait{};
            sigtimedwait(&pipeOnly, nullptr, &noWait);
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

private:
    sigset_t previous_{};
    bool wasPending_ = false;
};

// Opens the connection when there is none. After a failed open the service counts as absent for
// a few seconds, so a missing service costs one quick refused connect now and then, not one per
// utterance. The service is not started on demand: the program speaks through a screen reader
// that runs, it does not bring up a voice.
SPDConnection* OpenConnection()
{
    if (Connection != nullptr)
        return Connection;
    const auto now = std::chrono::steady_clock::now();
    if (OpenFailed && now - LastFailedOpen < OpenRetryInterval)
        return nullptr;
    char* error = nullptr;
    Connection = spd_open2("larkspindle", "main", nullptr, SPD_MODE_SINGLE, nullptr, 0, &error);
    std::free(error);
    OpenFailed = Connection == nullptr;
    LastFailedOpen = now;
    return Connection;
}

void DropConnection()
{
    if (Connection != nullptr)
        spd_close(Connection);
    Connection = nullptr;
    OpenFailed = false;
}

// Runs one request on the open connection; a failed request drops the connection so that the
// next call reconnects (the service may have been restarted).
template <typename Request>
bool RunOnConnection(Request request)
{
    SigpipeGuard guard;
    SPDConnection* connection = OpenConnection();
    if (connection == nullptr)
        return false;
    if (request(connection))
        return true;
    DropConnection();
    return false;
}

} // namespace

bool ScreenReaderSpeak(const std::wstring& text, bool interrupt)
{
    const std::string utf8 = WideToUtf8(text);
    // Message priority: the service queues a message behind the one being spoken, where a text
    // of text priority would cancel its predecessor even without the interrupt flag.
    return RunOnConnection([&](SPDConnection* connection) {
        if (interrupt && spd_cancel(connection) != 0)
            return false;
        return spd_say(connection, SPD_MESSAGE, utf8.c_str()) >= 0;
    });
}

bool ScreenReaderStop()
{
    return RunOnConnection([](SPDConnection* connection) { return spd_cancel(connection) == 0; });
}

void ScreenReaderClose()
{
    DropConnection();
}
