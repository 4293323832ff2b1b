#include "online/OnlineRequest.h"

#include "core/SpeechQueue.h"
#include "core/WindowPort.h"
#include "platform/net/HttpClient.h"
#include "platform/system/ChildProcess.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

// What the worker, its progress ticker and the user-interface thread share of one started request.
struct OnlineJob {
    int serial = 0;
    std::uint64_t window = 0; // the window port the job reports to
    std::wstring progressText;
    std::atomic<bool> cancelled{false}; // set on the user-interface thread, read by the worker's transfers
    std::mutex lock;
    std::condition_variable changed; // wakes the ticker when the work ends or is cancelled
    bool ended = false;              // guarded by lock
    std::function<void()> finish;    // user-interface thread, once the worker has ended
};

namespace {

constexpr std::chrono::seconds TickInterval{5};

// Workers may still run while the program exits, so what they reach is never destroyed.
struct Jobs {
    std::mutex lock;
    std::map<int, std::shared_ptr<OnlineJob>> started; // guarded by lock: neither finished nor cancelled
    int lastSerial = 0;                                // guarded by lock
};

Jobs& AllJobs()
{
    static Jobs* jobs = new Jobs;
    return *jobs;
}

std::shared_ptr<OnlineJob> FindJob(int serial)
{
    Jobs& jobs = AllJobs();
    std::lock_guard lock(jobs.lock);
    const auto it = jobs.started.find(serial);
    return it == jobs.started.end() ? nullptr : it->second;
}

std::shared_ptr<OnlineJob> TakeJob(int serial)
{
    Jobs& jobs = AllJobs();
    std::lock_guard lock(jobs.lock);
    const auto it = jobs.started.find(serial);
    if (it == jobs.started.end())
        return nullptr;
    std::shared_ptr<OnlineJob> job = std::move(it->second);
    jobs.started.erase(it);
    return job;
}

std::shared_ptr<OnlineJob> NewJob(std::wstring progressText, std::function<void()> finish)
{
    auto job = std::make_shared<OnlineJob>();
    job->window = WindowPortSerial();
    job->progressText = std::move(progressText);
    job->finish = std::move(finish);
    Jobs& jobs = AllJobs();
    std::lock_guard lock(jobs.lock);
    job->serial = ++jobs.lastSerial;
    jobs.started.emplace(job->serial, job);
    return job;
}

void RunWork(const std::shared_ptr<OnlineJob>& job, const std::function<void()>& work)
{
    SetThreadHttpAbort(&job->cancelled);
    SetThreadChildCancel(&job->cancelled);
    work();
    SetThreadHttpAbort(nullptr);
    SetThreadChildCancel(nullptr);
    {
        std::lock_guard lock(job->lock);
        job->ended = true;
    }
    job->changed.notify_all();
    if (!job->cancelled)
        QueueWindowMessageTo(job->window, WindowMessage::OnlineRequestDone, job->serial);
}

void RunTicker(const std::shared_ptr<OnlineJob>& job)
{
    std::unique_lock lock(job->lock);
    while (!job->changed.wait_for(lock, TickInterval, [&] { return job->ended || job->cancelled; }))
        QueueWindowMessageTo(job->window, WindowMessage::OnlineRequestTick, job->serial);
}

} // namespace

OnlineRequest::OnlineRequest(std::wstring progressText) : progressText_(std::move(progressText))
{
}

OnlineRequest::~OnlineRequest()
{
    Cancel();
}

bool OnlineRequest::Cancel()
{
    if (!job_)
        return false;
    const bool running = Running();
    {
        std::lock_guard lock(job_->lock);
        job_->cancelled = true;
    }
    job_->changed.notify_all();
    TakeJob(job_->serial);
    job_.reset();
    return running;
}

bool OnlineRequest::Running() const
{
    if (!job_)
        return false;
    std::lock_guard lock(job_->lock);
    return !job_->ended;
}

void OnlineRequest::StartWork(std::function<void()> work, std::function<void()> finish)
{
    Cancel();
    std::shared_ptr<OnlineJob> job = NewJob(progressText_, std::move(finish));
    try {
        std::thread([job, work = std::move(work)] { RunWork(job, work); }).detach();
        std::thread([job] { RunTicker(job); }).detach();
    } catch (const std::system_error&) {
        // No thread: nothing runs, and the user may ask again.
        TakeJob(job->serial);
        return;
    }
    job_ = std::move(job);
}

void FinishOnlineRequest(int serial)
{
    const std::shared_ptr<OnlineJob> job = TakeJob(serial);
    if (job && !job->cancelled && job->finish)
        job->finish();
}

void TickOnlineRequest(int serial)
{
    const std::shared_ptr<OnlineJob> job = FindJob(serial);
    if (job && !job->cancelled)
        SpeakWide(job->progressText, false);
}
