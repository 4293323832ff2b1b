/*
 * Starts slow_share.py as a child process to mount the source folder, then polls for up to 10
 * seconds for the mount point to appear. On teardown it detaches the mount before ending the
 * server.
 */
#include "tests/support/SlowShare.h"

#include "tests/support/MountRights.h"
#include "tests/support/WaitUntil.h"

#include <sys/mount.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

SlowShare::SlowShare(const fs::path& source, const fs::path& mountPoint, Mode mode) : mountPoint_(mountPoint)
{
    fs::create_directories(mountPoint);
    server_ = std::make_unique<ProgramProcess>(
        std::vector<std::string>{"/usr/bin/python3", LARKSPINDLE_SOURCE_DIR "/tests/support/slow_share.py",
            source.string(), mountPoint.string(), mode == Mode::Slow ? "slow" : "stalled"},
        mountPoint.string() + ".log", std::vector<std::string>{});
    // The wait also ends when the server exits early; the second IsMountPoint check tells a real
    // mount from that exit or a timeout.
    if (!WaitUntil([&] { return IsMountPoint(mountPoint) || !server_->Running(); }, 10s) || !IsMountPoint(mountPoint))
        error_ = "slow_share.py did not mount the folder: " + server_->Output();
}

SlowShare::~SlowShare()
{
    ::umount2(mountPoint_.c_str(), MNT_DETACH);
    // A read held in the stalled share keeps the server from ending by itself.
    server_.reset();
}
