/*
 * Finds out once per process whether private mounts work, by trying them in a forked child that
 * reports failures through a pipe; an empty answer means mounts work. The child's namespace dies
 * with it, so the test process's mounts are untouched, and the probe folder is removed after.
 */
#include "tests/support/MountRights.h"

#include <sched.h>
#include <sys/stat.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

// Runs in the forked child: only calls that are safe there, and the cause written to the pipe.
[[noreturn]] void TryMounts(int out, const char* folder)
{
    const char* step = nullptr;
    // A new mount namespace for this child only; the mounts below stay in it.
    if (unshare(CLONE_NEWNS) != 0)
        step = "a private mount namespace (unshare) is refused: ";
    else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        step = "the mounts cannot be made private: ";
    else if (mount("probe", folder, "tmpfs", 0, "size=16k") != 0)
        step = "a tmpfs cannot be mounted: ";
    if (step != nullptr) {
        const char* reason = std::strerror(errno);
        (void)!write(out, step, std::strlen(step));
        (void)!write(out, reason, std::strlen(reason));
    }
    // Exits with 0 in either case: the pipe alone carries the outcome, and no output means
    // success.
    _exit(0);
}

std::string ProbeMounts()
{
    if (geteuid() != 0)
        return "not run as root, and mounting a file system needs root";
    char pattern[] = "/tmp/mount-probe-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return std::string("no folder to mount on: ") + std::strerror(errno);
    int pipe_[2];
    if (pipe(pipe_) != 0)
        return std::string("no pipe to the probe: ") + std::strerror(errno);
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_[0]);
        TryMounts(pipe_[1], pattern);
    }
    // Closing the write end here lets read see end of file once the child exits.
    close(pipe_[1]);
    std::string cause;
    char buffer[256];
    for (ssize_t got; (got = read(pipe_[0], buffer, sizeof buffer)) > 0;)
        cause.append(buffer, static_cast<size_t>(got));
    close(pipe_[0]);
    // fork returning -1 means no child ran, and its errno becomes the cause.
    if (child > 0)
        waitpid(child, nullptr, 0);
    else
        cause = std::string("the probe could not start: ") + std::strerror(errno);
    std::filesystem::remove(pattern);
    return cause;
}

} // namespace

std::string MountsUnavailable()
{
    // Computed on the first call and reused, so the fork happens once per process.
    static const std::string cause = ProbeMounts();
    return cause;
}

std::string FuseUnavailable()
{
    if (std::string cause = MountsUnavailable(); !cause.empty())
        return cause;
    std::error_code failed;
    return std::filesystem::exists("/dev/fuse", failed) ? std::string() : "FUSE is not available here (no /dev/fuse)";
}

bool IsMountPoint(const std::filesystem::path& folder)
{
    struct stat mounted {}, parent {};
    // Differing st_dev values mean another file system is mounted at folder; a folder that cannot
    // be stat'ed counts as not mounted.
    return ::stat(folder.c_str(), &mounted) == 0 && ::stat(folder.parent_path().c_str(), &parent) == 0
        && mounted.st_dev != parent.st_dev;
}
