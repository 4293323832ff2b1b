#pragma once
// One kind of online work started from a dialog or a command (a directory search, a feed fetch, a
// yt-dlp run), run on a worker thread so that the window keeps answering keys and speech. While
// it runs, a progress text is spoken every few seconds; its result comes back on the
// user-interface thread through the window port (WindowMessage::OnlineRequestDone), and is
// dropped when the request was cancelled or replaced meanwhile, or the window it started under
// has gone. Cancelling aborts the worker's HTTP transfers and ends its child processes.
// The object belongs to the user-interface thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>

struct OnlineJob;

class OnlineRequest {
public:
    // progressText is spoken, translated by the caller, every few seconds while work runs.
    explicit OnlineRequest(std::wstring progressText);
    // Cancels what still runs: a dialog that closes drops its results.
    ~OnlineRequest();
    OnlineRequest(const OnlineRequest&) = delete;
    OnlineRequest& operator=(const OnlineRequest&) = delete;

    // Cancels the work of this request still running, then runs work on a new worker thread.
    // work gets only values copied from the window's state; done gets its result on the
    // user-interface thread.
    template <typename Result>
    void Start(std::function<Result()> work, std::function<void(Result)> done)
    {
        auto result = std::make_shared<std::optional<Result>>();
        StartWork([work = std::move(work), result] { result->emplace(work()); },
            [done = std::move(done), result] { done(std::move(**result)); });
    }
    // Ends the running work, if any; its result is never delivered. True when something ran.
    bool Cancel();
    bool Running() const;

private:
    void StartWork(std::function<void()> work, std::function<void()> finish);

    std::wstring progressText_;
    std::shared_ptr<OnlineJob> job_; // the latest started; user-interface thread
};

// The window's answers to the port's messages; user-interface thread. FinishOnlineRequest
// delivers the result of the job with that serial, TickOnlineRequest speaks its progress text.
void FinishOnlineRequest(int serial);
void TickOnlineRequest(int serial);
