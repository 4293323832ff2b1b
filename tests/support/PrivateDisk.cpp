/*
 * Mounts a given file system over a folder inside a new mount namespace, unmounts it on
 * destruction when that mount succeeded, and probes whether files there accept a user extended
 * attribute.
 */
#include "tests/support/PrivateDisk.h"

#include "tests/support/TempFolder.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/xattr.h>

PrivateDisk::PrivateDisk(const std::filesystem::path& folder, const char* type, const char* options, unsigned long flags)
    : folder_(folder)
{
    std::filesystem::create_directories(folder_);
    // Making every mount private first keeps the new mount out of the parent namespace; any failed
    // step leaves mounted_ false.
    mounted_ = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
        && mount("disk", folder_.c_str(), type, flags, options) == 0;
}

PrivateDisk::~PrivateDisk()
{
    if (mounted_)
        umount(folder_.c_str());
}

bool PrivateDisk::RefusesAttributes() const
{
    const std::filesystem::path probe = folder_ / "probe";
    WriteFileBytes(probe, "");
    const bool refused = setxattr(probe.c_str(), "user.xdg.origin.url", "x", 1, 0) != 0;
    std::filesystem::remove(probe);
    return refused;
}
