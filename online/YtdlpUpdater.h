#pragma once
// Keeps the program's own copy of yt-dlp up to date, on a thread of its own, without asking and
// without a word: shortly after start it asks the releases API for yt-dlp's latest tag and, when
// that differs from the tag installed last or the copy is missing, downloads the latest "yt-dlp"
// (the zip application python3 runs) over verified https. The copy is installed only when its
// SHA-256 matches the release's SHA2-256SUMS list; it is written beside the old one, made 0755
// and renamed over it, so a failure at any point leaves the old copy, the yt-dlp path and the
// stored tag as they were, and the next start tries again.
#include "platform/net/HttpsDownload.h"

#include <atomic>
#include <string>

// Where the releases live; tests point both at servers on 127.0.0.1.
struct YtdlpUpdateServices {
    std::string releasesApiHost = "https://api.github.com";   // ReleasesApiHost
    std::string releasesWebHost = "https://github.com";       // ReleasesWebHost, which serves downloads
    int delayMs = 5000;                                        // keeps the check away from start-up work
    DownloadLimits limits = DownloadLimits{15, 30, 1, 600, std::uint64_t{256} << 20, 3};
};

YtdlpUpdateServices CurrentYtdlpUpdateServices();
void SetYtdlpUpdateServices(YtdlpUpdateServices services);

enum class YtdlpUpdateOutcome { Current, Installed, Failed, Stopped };

struct YtdlpUpdateResult {
    YtdlpUpdateOutcome outcome = YtdlpUpdateOutcome::Failed;
    std::string reason; // English, for tests and debugging; never shown
};

// One check and at most one installation, without the delay; stop ends it early.
YtdlpUpdateResult YtdlpUpdateThread(const YtdlpUpdateServices& services, const std::atomic<bool>& stop);

// Starts the updater thread once per run (a second call while it exists does nothing).
void StartYtdlpUpdate();
// Ends the updater thread, if any, and waits for it; called as the program shuts down.
void StopYtdlpUpdate();
