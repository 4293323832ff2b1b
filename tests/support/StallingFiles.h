#pragma once
// Files that keep a reader waiting, made for a test: what the program is given as a file and must
// refuse, or give up on within a few seconds, rather than hold the window on.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

class ProgramProcess;

// A WAV whose header claims 4 GB and whose format chunk is followed by a sparse body of zero
// bytes, as a download leaves a file it made at its full size before writing: FFmpeg walks the
// gigabytes for the samples' chunk for minutes.
void WriteWavClaimingGigabytes(const std::filesystem::path& file);

// A named pipe that nobody writes to. A test of code that still waits on it would hang; released,
// the pipe lets such a reader go with nothing in it, so that the test fails instead.
class NamedPipe {
public:
    // Makes the pipe; fails the test when it cannot.
    explicit NamedPipe(std::filesystem::path path);
    ~NamedPipe();
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // Keeps the pipe open for writing and writes nothing: a reader's open returns, and its reads
    // wait for ever, as on a network mount that stopped answering.
    void HoldSilentWriter();
    // From grace on, lets go every reader waiting in the pipe's open or reads.
    void ReleaseReadersAfter(std::chrono::milliseconds grace);

private:
    void Release();

    std::filesystem::path path_;
    int writer_ = -1; // guarded by lock_
    std::mutex lock_;
    std::condition_variable wake_;
    bool ending_ = false; // guarded by lock_
    std::thread releaser_;
};

// A folder mounted with FUSE (slow_share.py) that mirrors another: its names and files answer
// at once, but every listing waits while it is held, as on a share that stopped answering.
// Mounting needs root (/dev/fuse); see SKIP_WITHOUT_FUSE.
class StallingFolder {
public:
    // Mirrors backing at mountPoint (created), held from the start.
    StallingFolder(const std::filesystem::path& backing, const std::filesystem::path& mountPoint);
    // Lets listings go, unmounts and waits for the file system to end.
    ~StallingFolder();
    StallingFolder(const StallingFolder&) = delete;
    StallingFolder& operator=(const StallingFolder&) = delete;

    // Empty once mounted, else why not.
    const std::string& StartError() const { return error_; }
    // From now on listings answer, the waiting ones too.
    void Release();

private:
    std::filesystem::path mountPoint_;
    std::filesystem::path hold_;
    std::unique_ptr<ProgramProcess> fuse_;
    std::string error_;
};
