#pragma once
// The manager of episode downloads; its workers report the end of a job to the user-interface
// thread, which hands it here.

class EpisodeDownloadManager {
public:
    static EpisodeDownloadManager& Instance();
    // User-interface thread.
    void OnJobFinished(int jobId, bool success);
};
