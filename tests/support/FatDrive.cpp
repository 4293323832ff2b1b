/*
 * Makes a FAT image with mkfs.vfat and mounts it through fusefat, run as a child process,
 * reporting any failure in error_ rather than throwing. The destructor detaches the mount before
 * waiting for fusefat to end.
 */
#include "tests/support/FatDrive.h"

#include "tests/support/MountRights.h"
#include "tests/support/RunProcess.h"
#include "tests/support/WaitUntil.h"

#include <sys/mount.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

FatDrive::FatDrive(const fs::path& image, const fs::path& mountPoint, int megabytes) : mountPoint_(mountPoint)
{
    fs::create_directories(mountPoint);
    // mkfs.vfat -C takes its size in kilobyte blocks: 16 MB gives 16384.
    const ProcessResult made = RunProcess({"mkfs.vfat", "-C", image.string(), std::to_string(megabytes * 1024)});
    if (made.exitCode != 0) {
        error_ = "mkfs.vfat: " + made.output;
        return;
    }
    // In the foreground, so that it is a process of ours to wait for.
    fusefat_ = std::make_unique<ProgramProcess>(
        std::vector<std::string>{"/usr/bin/fusefat", "-f", "-o", "rw+", image.string(), mountPoint.string()},
        image.string() + ".log", std::vector<std::string>{});
    // Stops waiting early when fusefat exits, then checks again, so a fusefat that quit without
    // mounting is still an error.
    if (!WaitUntil([&] { return IsMountPoint(mountPoint) || !fusefat_->Running(); }, 10s) || !IsMountPoint(mountPoint))
        error_ = "fusefat did not mount the image: " + fusefat_->Output();
}

FatDrive::~FatDrive()
{
    if (IsMountPoint(mountPoint_))
        ::umount2(mountPoint_.c_str(), MNT_DETACH);
    if (fusefat_)
        fusefat_->WaitForExit(10s);
}
