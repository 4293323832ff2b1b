#include "tests/support/StallingFiles.h"

#include "tests/support/MountRights.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

void WriteWavClaimingGigabytes(const std::filesystem::path& file)
{
    RunOrFail({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", file.string(), "synth", "0.1", "sine", "441"});
    // "RIFF", its size, "WAVE" and the 16-byte format chunk, its own header included.
    std::string header = ReadFileBytes(file).substr(0, 36);
    ASSERT_EQ(header.substr(8, 8), "WAVEfmt ");
    header.replace(4, 4, "\xFF\xFF\xFF\xFF");
    WriteFileBytes(file, header);
    std::filesystem::resize_file(file, std::uintmax_t{4} << 30);
}

NamedPipe::NamedPipe(std::filesystem::path path) : path_(std::move(path))
{
    EXPECT_EQ(mkfifo(path_.c_str(), 0600), 0) << path_ << ": " << std::strerror(errno);
}

NamedPipe::~NamedPipe()
{
    {
        std::lock_guard guard(lock_);
        ending_ = true;
    }
    wake_.notify_all();
    if (releaser_.joinable())
        releaser_.join();
    if (writer_ >= 0)
        close(writer_);
}

void NamedPipe::HoldSilentWriter()
{
    // Read and write, so that the open does not wait for a reader.
    std::lock_guard guard(lock_);
    writer_ = open(path_.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(writer_, 0) << path_ << ": " << std::strerror(errno);
}

void NamedPipe::ReleaseReadersAfter(std::chrono::milliseconds grace)
{
    releaser_ = std::thread([this, grace] {
        std::unique_lock lock(lock_);
        if (!wake_.wait_for(lock, grace, [this] { return ending_; }))
            Release();
        // A reader that had not reached the pipe yet is let go when it comes.
        while (!wake_.wait_for(lock, 50ms, [this] { return ending_; }))
            Release();
    });
}

// With lock_ held. A writer that comes and goes wakes a reader waiting in its open; once no
// writer is left, its reads end.
void NamedPipe::Release()
{
    if (writer_ >= 0) {
        close(writer_);
        writer_ = -1;
    }
    const int passing = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (passing >= 0)
        close(passing);
}

StallingFolder::StallingFolder(const std::filesystem::path& backing, const std::filesystem::path& mountPoint)
    : mountPoint_(mountPoint), hold_(mountPoint.string() + ".hold")
{
    std::filesystem::create_directories(mountPoint);
    WriteFileBytes(hold_, "");
    fuse_ = std::make_unique<ProgramProcess>(std::vector<std::string>{"/usr/bin/python3",
        LARKSPINDLE_SOURCE_DIR "/tests/support/slow_share.py", backing.string(), mountPoint.string(), "held-listings",
        "--hold", hold_.string()},
        mountPoint.string() + ".log", std::vector<std::string>{});
    if (!WaitUntil([&] { return IsMountPoint(mountPoint) || !fuse_->Running(); }, 10s) || !IsMountPoint(mountPoint))
        error_ = "the stalling folder did not mount: " + fuse_->Output();
}

StallingFolder::~StallingFolder()
{
    Release();
    if (IsMountPoint(mountPoint_))
        ::umount2(mountPoint_.c_str(), MNT_DETACH);
    fuse_->WaitForExit(10s);
}

void StallingFolder::Release()
{
    std::error_code ignored;
    std::filesystem::remove(hold_, ignored);
}
