/*
 * Runs episode downloads on worker threads, at most MaxRunningDownloads at a time, and speaks
 * their outcomes. Enqueue and EnqueueBatch add jobs to pending_ under lock_, refusing any whose
 * address or target is already queued, running or on disk, and reset the batch counts.
 * StartPendingJobs then moves jobs into active_ and gives each a DownloadWorker thread.
 * OnJobFinished takes each outcome: it joins the thread, records a saved file in the database,
 * updates the counts, speaks one summary once nothing is left, and starts further jobs. Each
 * file's source address is kept in an extended attribute, with the database as fallback.
 */
#include "online/EpisodeDownloads.h"

#include "core/Database.h"
#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "core/WindowPort.h"
#include "online/DownloadWorker.h"
#include "platform/system/TextHelpers.h"

#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <system_error>
#include <utility>

namespace {

// EndWorker waits up to this long for each running worker in turn, so the wait at exit grows with
// the number of running downloads.
constexpr auto WorkerGraceAtShutdown = std::chrono::milliseconds(3000);
// Linux lets unprivileged processes set extended attributes only in the "user." namespace.
constexpr const char* OriginAttribute = "user.xdg.origin.url";

// A match on either the address or the target counts, so one episode is never fetched twice at
// once and two jobs never write to one name.
bool SameTarget(const DownloadJob& job, const std::wstring& url, const std::wstring& path)
{
    return job.url == url || job.path == path;
}

const char* SingleOutcomeText(DownloadOutcome outcome)
{
    switch (outcome) {
    case DownloadOutcome::Saved: return "Download complete";
    case DownloadOutcome::DiskFull: return "Download failed: the disk is full";
    case DownloadOutcome::NameTaken: return "Download failed: a file of that name is already in the folder";
    case DownloadOutcome::Unwritable: return "Download failed: the folder cannot be written to";
    case DownloadOutcome::Failed: break;
    }
    return "Download failed";
}

// What a batch's failures add to its counts; empty for a failure the listener can do nothing about.
std::wstring FailureReason(DownloadOutcome failure)
{
    if (failure == DownloadOutcome::DiskFull)
        return L", " + Translate("the disk is full");
    if (failure == DownloadOutcome::Unwritable)
        return L", " + Translate("the folder cannot be written to");
    if (failure == DownloadOutcome::NameTaken)
        return L", " + Translate("a file of that name is already in the folder");
    return {};
}

// A full disk outweighs a folder that cannot be written to, which outweighs a name taken, which
// outweighs a reason-less failure.
int Weight(DownloadOutcome failure)
{
    // OnJobFinished keeps the heaviest failure reason of a batch: one NameTaken followed by one
    // DiskFull reports DiskFull.
    switch (failure) {
    case DownloadOutcome::DiskFull: return 3;
    case DownloadOutcome::Unwritable: return 2;
    case DownloadOutcome::NameTaken: return 1;
    default: return 0;
    }
}

// The two counts are said apart, so that each takes its own number in French.
std::wstring BatchOutcome(int total, int completed, int failed, DownloadOutcome last, DownloadOutcome failure)
{
    if (total == 1)
        return Translate(SingleOutcomeText(last));
    if (failed > 0)
        return CountedText("%d complete", completed) + L", " + CountedText("%d failed", failed)
            + FailureReason(failure);
    return CountedText("%d downloads complete", completed);
}

// Waits for a cancelled worker for a while; one that does not end in time is left to itself.
void EndWorker(std::thread& thread, DownloadShared& shared)
{
    std::unique_lock<std::mutex> guard(shared.lock);
    // The predicate also covers a worker that finished before the wait began; MarkFinished sets
    // finished under this lock.
    const bool ended = shared.ended.wait_for(guard, WorkerGraceAtShutdown, [&] { return shared.finished; });
    guard.unlock();
    // A detached worker keeps its own shared_ptr to the DownloadShared in its arguments, so the
    // state it writes outlives the job.
    if (ended)
        thread.join();
    else
        thread.detach();
}

} // namespace

bool EpisodeFileExists(const std::wstring& path)
{
    struct stat info {};
    // lstat counts any entry, a dangling symlink included, as taking the name.
    return ::lstat(WideToUtf8(path).c_str(), &info) == 0;
}

void RecordEpisodeOrigin(int file, const std::wstring& url)
{
    const std::string address = WideToUtf8(url);
    ::fsetxattr(file, OriginAttribute, address.data(), address.size(), 0);
}

std::wstring EpisodeFileOrigin(const std::wstring& path)
{
    const std::string name = WideToUtf8(path);
    // A call with no buffer returns the size; 0 or -1 (no attribute, or no support on the drive)
    // falls back to the database.
    const ssize_t size = ::getxattr(name.c_str(), OriginAttribute, nullptr, 0);
    if (size <= 0)
        return DbEpisodeFileOrigin(path);
    std::string address(static_cast<std::size_t>(size), '\0');
    const ssize_t read = ::getxattr(name.c_str(), OriginAttribute, address.data(), address.size());
    // A value that changed size between the two calls is not trusted, and the database is asked
    // instead.
    return read == size ? Utf8ToWide(address) : DbEpisodeFileOrigin(path);
}

EpisodeDownloadManager& EpisodeDownloadManager::Instance()
{
    static EpisodeDownloadManager manager;
    static std::once_flag registered;
    // call_once registers the handler exactly once, even under concurrent first calls, and because
    // manager is constructed before the handler is registered, it is destroyed only after Shutdown
    // has run.
    std::call_once(registered, [] { std::atexit([] { Instance().Shutdown(); }); });
    return manager;
}

// Callers hold lock_; pending_ and active_ are read here without taking it.
bool EpisodeDownloadManager::Refused(const std::wstring& url, const std::wstring& path) const
{
    for (const DownloadJob& job : pending_)
        if (SameTarget(job, url, path))
            return true;
    for (const auto& [id, job] : active_)
        if (SameTarget(job, url, path))
            return true;
    return EpisodeFileExists(path);
}

std::map<std::wstring, std::wstring> EpisodeDownloadManager::QueuedUrlsByPath() const
{
    std::map<std::wstring, std::wstring> queued;
    std::lock_guard<std::mutex> guard(lock_);
    for (const DownloadJob& job : pending_)
        queued.emplace(job.path, job.url);
    for (const auto& [id, job] : active_)
        queued.emplace(job.path, job.url);
    return queued;
}

void EpisodeDownloadManager::AppendJob(const std::wstring& url, const std::wstring& path)
{
    DownloadJob job;
    job.id = nextJobId_++;
    job.url = url;
    job.path = path;
    pending_.push_back(std::move(job));
}

bool EpisodeDownloadManager::Enqueue(const std::wstring& url, const std::wstring& path)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (Refused(url, path))
            return false;
        AppendJob(url, path);
        // Starts a new batch of one; jobs still running from before count toward it when they
        // finish.
        batchTotal_ = 1;
        batchCompleted_ = 0;
        batchFailed_ = 0;
        batchFailure_ = DownloadOutcome::Failed;
    }
    StartPendingJobs();
    return true;
}

int EpisodeDownloadManager::EnqueueBatch(const std::vector<EpisodeDownload>& downloads)
{
    int queued = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (const EpisodeDownload& download : downloads) {
            if (Refused(download.url, download.path))
                continue;
            AppendJob(download.url, download.path);
            ++queued;
        }
        // Only jobs actually queued count, so refused downloads never show up in the summary.
        batchTotal_ = queued;
        batchCompleted_ = 0;
        batchFailed_ = 0;
        batchFailure_ = DownloadOutcome::Failed;
    }
    if (queued > 0)
        StartPendingJobs();
    return queued;
}

void EpisodeDownloadManager::StartPendingJobs()
{
    std::lock_guard<std::mutex> guard(lock_);
    while (active_.size() < static_cast<std::size_t>(MaxRunningDownloads) && !pending_.empty()) {
        DownloadJob job = std::move(pending_.front());
        pending_.pop_front();
        // The job goes into active_ even when its thread failed to start; the failure message it
        // posted removes it through OnJobFinished.
        StartJobThread(job);
        const int id = job.id;
        active_.emplace(id, std::move(job));
    }
}

// A job whose thread cannot be made is reported failed like any other, so the queue goes on.
void EpisodeDownloadManager::StartJobThread(DownloadJob& job)
{
    try {
        // The worker gets copies of the id, address and path plus the shared state, so it never
        // touches the job stored in active_.
        job.thread = std::thread(DownloadWorker, DownloadWorkerArgs{job.id, job.url, job.path, job.shared});
    } catch (const std::system_error&) {
        QueueWindowMessage(WindowMessage::EpisodeDownloaded, job.id, static_cast<long>(DownloadOutcome::Failed));
    }
}

void EpisodeDownloadManager::OnJobFinished(int jobId, DownloadOutcome outcome)
{
    const bool success = outcome == DownloadOutcome::Saved;
    std::thread worker;
    EpisodeDownload saved;
    bool nothingLeft = false;
    int total = 0, completed = 0, failed = 0;
    DownloadOutcome failure = DownloadOutcome::Failed;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (const auto it = active_.find(jobId); it != active_.end()) {
            // The thread is moved out before erase so that the join happens after lock_ is
            // released.
            worker = std::move(it->second.thread);
            if (success)
                saved = {it->second.path, it->second.url};
            active_.erase(it);
        }
        // Counted even when the job is already gone from active_, as after Shutdown has cleared
        // it.
        ++(success ? batchCompleted_ : batchFailed_);
        if (!success && Weight(outcome) > Weight(batchFailure_))
            batchFailure_ = outcome;
        failure = batchFailure_;
        nothingLeft = active_.empty() && pending_.empty();
        total = batchTotal_;
        completed = batchCompleted_;
        failed = batchFailed_;
    }
    // The report is the worker's last act, so this returns at once.
    if (worker.joinable())
        worker.join();
    if (!saved.path.empty())
        DbSaveEpisodeFile(saved.path, saved.url);
    // total is 0 after Shutdown's reset, so a late report from a detached worker speaks nothing.
    if (nothingLeft && total > 0)
        SpeakWide(BatchOutcome(total, completed, failed, outcome, failure), true);
    StartPendingJobs();
}

void EpisodeDownloadManager::Shutdown()
{
    std::vector<std::pair<std::thread, std::shared_ptr<DownloadShared>>> running;
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (auto& [id, job] : active_) {
            // Workers watch this flag during the transfer and stop writing once it is set.
            job.shared->cancel.exchange(true);
            if (job.thread.joinable())
                running.emplace_back(std::move(job.thread), job.shared);
        }
        // Pending jobs are dropped and never started.
        pending_.clear();
    }
    for (auto& [thread, shared] : running)
        EndWorker(thread, *shared);
    std::lock_guard<std::mutex> guard(lock_);
    active_.clear();
    batchTotal_ = 0;
    batchCompleted_ = 0;
    batchFailed_ = 0;
    batchFailure_ = DownloadOutcome::Failed;
}
