#pragma once
// The manager of episode downloads: a queue of waiting jobs and at most three running ones, each
// on a worker thread of its own that streams the episode into a temporary file beside the target
// and renames it when the whole answer (a 2xx one) has arrived. A worker reports the end of its
// job with WindowMessage::EpisodeDownloaded; the window hands it to OnJobFinished, which starts
// the next waiting job and, when nothing is left, says how the batch went.
//
// Every member function belongs to the user-interface thread.
#include <atomic>
#include <condition_variable>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One entry of a batch: the full path of the target file and the address of the episode.
struct EpisodeDownload {
    std::wstring path;
    std::wstring url;
};

// How a job ended: the param of its WindowMessage::EpisodeDownloaded (0 and 1 as failed and
// saved, so a plain success flag reads the same).
enum class DownloadOutcome : long {
    Failed = 0,
    Saved = 1,
    DiskFull = 2,  // the disk or the user's quota is full
    NameTaken = 3, // a file came to the episode's name while it downloaded
    Unwritable = 4, // the folder is read-only, or the user may not write there
};

// What a job and its worker share; it lives as long as either.
struct DownloadShared {
    std::atomic<bool> cancel{false};
    std::mutex lock;
    std::condition_variable ended; // notified when the worker has finished
    bool finished = false;         // guarded by lock
};

struct DownloadJob {
    int id = 0;
    std::wstring url;
    std::wstring path;
    std::thread thread; // not joinable while the job waits, or when the thread could not be made
    std::shared_ptr<DownloadShared> shared = std::make_shared<DownloadShared>();
};

class EpisodeDownloadManager {
public:
    // Made on first use; Shutdown is then also registered to run at process exit.
    static EpisodeDownloadManager& Instance();

    // Queues one download as a batch of one. Refused (false, counters untouched) when a waiting
    // or running job has the same url or path, or something exists at path.
    bool Enqueue(const std::wstring& url, const std::wstring& path);
    // Queues a batch, skipping entries refused as above (also repeats within the list); returns
    // how many were queued. Starts a new batch whatever it queued.
    int EnqueueBatch(const std::vector<EpisodeDownload>& downloads);
    // The address of every waiting or running job, by its target's path.
    std::map<std::wstring, std::wstring> QueuedUrlsByPath() const;
    // Starts waiting jobs, in order, while fewer than three run.
    void StartPendingJobs();
    // A worker's report: removes the job, stores the address of a file it saved in the library,
    // counts it and starts the next one. The end of a batch is said with why a job failed, when
    // the listener can do something about it (a full disk, a folder that cannot be written to, a
    // name taken).
    void OnJobFinished(int jobId, DownloadOutcome outcome);
    // Cancels the running jobs, drops the waiting ones and gives each worker up to 3000 ms to
    // end (a cancelled worker removes its partial file). The manager can be used again after.
    void Shutdown();

private:
    EpisodeDownloadManager() = default;
    bool Refused(const std::wstring& url, const std::wstring& path) const; // lock held
    void AppendJob(const std::wstring& url, const std::wstring& path);      // lock held
    void StartJobThread(DownloadJob& job);                                  // lock held

    mutable std::mutex lock_;
    std::list<DownloadJob> pending_;    // guarded by lock_, first in first out
    std::map<int, DownloadJob> active_; // guarded by lock_
    int nextJobId_ = 1;                 // guarded by lock_
    int batchTotal_ = 0;                // guarded by lock_
    int batchCompleted_ = 0;            // guarded by lock_
    int batchFailed_ = 0;               // guarded by lock_
    // guarded by lock_: the weightiest reason among the batch's failures
    DownloadOutcome batchFailure_ = DownloadOutcome::Failed;
};

inline constexpr int MaxRunningDownloads = 3;

// True when anything, a dangling link included, is at path.
bool EpisodeFileExists(const std::wstring& path);

// A downloaded episode's file records the address it came from (in the extended attribute
// user.xdg.origin.url, which browsers and download tools set too, and which a copy of the file
// keeps), so that two episodes of one title are told apart. Recording fails quietly where the
// file system keeps no such attributes (vfat, exFAT, many network mounts): OnJobFinished stores
// the address in the library as well. Any thread.
void RecordEpisodeOrigin(int file, const std::wstring& url);
// The address the file at path records, else the one the library holds for that path; empty
// when neither has one (a file of another program, or of an earlier download). User-interface
// thread, as the library is.
std::wstring EpisodeFileOrigin(const std::wstring& path);
