#pragma once
// The worker thread of one episode download. It touches nothing of the manager: it works on its
// own copies, watches the shared cancel flag and reports once, by a window message.
#include "online/EpisodeDownloads.h"

#include <memory>
#include <string>

struct DownloadWorkerArgs {
    int id = 0;
    std::wstring url;
    std::wstring path;
    std::shared_ptr<DownloadShared> shared;
};

// Streams url into a new temporary file beside path and renames it to path, its origin recorded,
// when a 2xx answer with a body has arrived whole (not a 206, nor a web page) and nothing has
// taken path meanwhile; on any failure, and when cancelled, the temporary file is removed and
// path is left as it was. Then posts WindowMessage::EpisodeDownloaded (value the id, param the
// DownloadOutcome) and marks the shared state finished. Returns 0 on success, 1 otherwise.
int DownloadWorker(DownloadWorkerArgs args);
