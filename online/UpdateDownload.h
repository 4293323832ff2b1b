#pragma once
// Downloading an accepted update on a thread of its own: the file is fetched over verified HTTPS
// into a private folder and kept only when its SHA-256 matches the one the release publishes for
// it. The window follows through WindowMessage::UpdateProgress (values in the progress record),
// UpdateDownloadEnded (its progress display closes), then UpdateDownloaded (install now) or
// UpdateDownloadFailed (say why); a cancelled download ends with UpdateDownloadEnded alone.
#include "online/ProgramRelease.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Shared by the window and the download thread; lives until both have let go of it.
struct UpdateProgress {
    std::atomic<bool> cancelled{false};     // set by the window
    std::atomic<std::uint64_t> total{0};    // set by the thread: the announced length, 0 until known
    std::atomic<std::uint64_t> downloaded{0}; // set by the thread
};

// The progress as a whole percentage, 0 while the length is unknown, never past 100.
int UpdateProgressPercent(std::uint64_t downloaded, std::uint64_t total);

enum class UpdateDownloadStart { Started, AlreadyRunning, NoFile, NoThread };

// Starts the download of the release's package when this copy is installed (or the release has
// no archive), else of its archive. One download at a time: a second is refused while the first
// runs.
UpdateDownloadStart StartUpdateDownload(const ReleaseInfo& release, bool installedCopy,
    std::shared_ptr<UpdateProgress> progress);

// What a finished download left to install; handed over once, after UpdateDownloaded.
struct DownloadedUpdate {
    bool isInstaller = false; // the .deb package, else the .tar.gz archive
    std::string path;         // in a private folder of its own, which the installation takes over
};
std::optional<DownloadedUpdate> TakeDownloadedUpdate();

// Why the last download failed (English), after UpdateDownloadFailed.
std::string LastUpdateDownloadError();

