#pragma once
// A disk of the test's own at a folder, mounted in a mount namespace of the calling thread, which
// the threads it starts afterwards (download workers, a window's) share; ctest runs every test in
// a process of its own. Unmounted again before its folder goes. A ramfs keeps no extended
// attributes of users, as vfat and exFAT drives and many network mounts; a small tmpfs fills up.
// Mounting needs root.
#include <filesystem>

class PrivateDisk {
public:
    // type, options and flags as mount(2) takes them: "tmpfs", "size=64k", MS_RDONLY.
    PrivateDisk(
        const std::filesystem::path& folder, const char* type, const char* options = nullptr, unsigned long flags = 0);
    ~PrivateDisk();
    PrivateDisk(const PrivateDisk&) = delete;
    PrivateDisk& operator=(const PrivateDisk&) = delete;

    bool Mounted() const { return mounted_; }
    // True when a file there takes no attribute of the user's.
    bool RefusesAttributes() const;

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
};
